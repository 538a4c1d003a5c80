#include "app/platform/shell.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "app/platform/file_system.h"
#include "app/platform/process.h"

namespace quillmarch::platform {
namespace {

// xdg-open hands the target to the desktop's handler and is not awaited.
void start_desktop_opener(std::string_view target) {
    // A relative target that starts with a dash must not read as an option.
    std::string argument(target);
    if (!argument.empty() && argument[0] == '-') argument = "./" + argument;
    child_request request;
    request.arguments = {"xdg-open", argument};
    request.output = child_output::discard;
    child_process opener(request);
    opener.detach();
}

}  // namespace

bool open_web_address(std::string_view url) {
    try {
        start_desktop_opener(url);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void open_folder(std::string_view path) {
    if (!is_folder(path))
        throw std::system_error(ENOENT, std::generic_category(),
                                "cannot open the folder '" + std::string(path) + "'");
    start_desktop_opener(path);
}

}  // namespace quillmarch::platform
