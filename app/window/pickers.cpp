#include "app/window/quillmarch.h"

namespace quillmarch {
namespace {

tk::obj one_file_type(const char* name, const char* pattern) {
    return tk::list({tk::list({tk::text(name), tk::text(pattern)})});
}

}  // namespace

void Quillmarch::browse_file() {
    const tk::interpreter& tcl = root.interp;
    std::string file = tcl.call_text({"tk_getOpenFile", "-filetypes", one_file_type("Python Files", "*.py")});
    if (file.empty()) return;
    tcl.call({file_path_entry.path, "delete", 0, "end"});
    tcl.call({file_path_entry.path, "insert", 0, file});
}

void Quillmarch::browse_icon() {
    const tk::interpreter& tcl = root.interp;
    std::string file = tcl.call_text({"tk_getOpenFile", "-filetypes", one_file_type("Icon Files", "*.ico")});
    if (file.empty()) return;
    tcl.set_variable(icon_path.name, file);
}

}  // namespace quillmarch
