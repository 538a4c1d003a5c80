// bare_tk SCRIPT [ARG...]
// A plain Tk shell, as wish is, built on the same Tcl/Tk as the program: the
// bare-Tk bound on a system without wish. It adds two commands to Tcl:
// bench_resident_kib, this process's resident memory, and bench_cpu_ms, its
// processor time.
#include <tk.h>

#include "app/compile/path_rules.h"
#include "app/platform/file_system.h"
#include "app/platform/startup.h"
#include "bench/support/child.h"
#include "bench/support/cpu_time.h"

namespace {

int resident_kib_command(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(quillmarch::bench::resident_kib()));
    return TCL_OK;
}

int cpu_ms_command(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(quillmarch::bench::process_cpu_ms()));
    return TCL_OK;
}

int app_init(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_StaticPackage(interp, "Tk", Tk_Init, Tk_SafeInit);
    Tcl_CreateObjCommand(interp, "bench_resident_kib", resident_kib_command, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "bench_cpu_ms", cpu_ms_command, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmarch;
    // The script libraries beside the program, as the program has them.
    const std::string folder = platform::program_folder();
    const path_style style = platform::native_path_style();
    platform::set_environment_variable("TCL_LIBRARY", join_path(folder, "tcl", style));
    platform::set_environment_variable("TK_LIBRARY", join_path(folder, "tk", style));
    Tk_Main(argc, argv, app_init);
    return 0;
}
