// Runs the window tests with the toolkit's script libraries beside the test
// binary, as the program has them beside itself.
#include <gtest/gtest.h>
#include <tcl.h>

#include "app/compile/path_rules.h"
#include "app/platform/file_system.h"
#include "app/platform/startup.h"

int main(int argc, char** argv) {
    using namespace quillmarch;
    const std::string folder = platform::program_folder();
    platform::set_environment_variable("TCL_LIBRARY", join_path(folder, "tcl", platform::native_path_style()));
    platform::set_environment_variable("TK_LIBRARY", join_path(folder, "tk", platform::native_path_style()));
    Tcl_FindExecutable(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // Worker threads may still be parked on a window operation.
    platform::end_process(result);
}
