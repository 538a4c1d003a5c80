#include "app/startup.h"

#include <tk.h>

#include <exception>

#include "app/compile/path_rules.h"
#include "app/error_report.h"
#include "app/platform/file_system.h"
#include "app/platform/startup.h"
#include "app/program_streams.h"
#include "app/window/quillmarch.h"
#include "app/window/tk.h"

namespace quillmarch {
namespace {

constexpr const char* background_error_command = "quillmarch_report_background_error";

void install_background_error_handler(const tk::interpreter& tcl) {
    tcl.create_command(background_error_command, [](const tk::command_arguments& arguments) {
        std::string report = "Exception in Tk callback\n";
        if (arguments.size() >= 2) {
            Tcl_Obj* error_info = nullptr;
            tk::obj key = tk::text("-errorinfo");
            if (Tcl_DictObjGet(nullptr, arguments[1], key.get(), &error_info) == TCL_OK && error_info)
                report += tk::to_utf8(error_info);
            else
                report += tk::to_utf8(arguments[0]);
        } else if (!arguments.empty()) {
            report += tk::to_utf8(arguments[0]);
        }
        write_error(report + "\n");
        return tk::obj();
    });
    tcl.call({"interp", "bgerror", "", background_error_command});
}

}  // namespace

Tcl_Interp* create_toolkit() {
    Tcl_Interp* interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
        std::string message = tk::to_utf8(Tcl_GetObjResult(interp));
        throw tk::tcl_error("the toolkit cannot start: " + message);
    }
    install_background_error_handler(tk::interpreter(interp));
    return interp;
}

int run_program() {
    platform::set_application_identity(L"Varnholt.Tamberlow");
    platform::restrict_library_search();
    platform::ensure_standard_streams();

    const std::string folder = platform::program_folder();
    const path_style style = platform::native_path_style();
    platform::set_environment_variable("TCL_LIBRARY", join_path(folder, "tcl", style));
    platform::set_environment_variable("TK_LIBRARY", join_path(folder, "tk", style));

    const std::string executable = platform::program_file();
    Tcl_FindExecutable(executable.c_str());

    redirect_program_streams();

    int exit_code = 0;
    try {
        Tcl_Interp* interp = create_toolkit();
        // Lives until the process ends; worker threads may still use it then.
        new Quillmarch(tk_root{tk::interpreter(interp)});
        Tk_MainLoop();
    } catch (...) {
        report_error("start-up", std::current_exception());
        exit_code = 1;
    }
    close_program_streams();
    platform::end_process(exit_code);
}

}  // namespace quillmarch
