// The program's life from the start of the process to its exit.
#pragma once

#include <tcl.h>

namespace quillmarch {

// Creates the Tcl interpreter with Tk loaded and its top-level window, and
// sends errors that escape window callbacks to the program's error stream.
// Throws when the toolkit cannot start.
Tcl_Interp* create_toolkit();

// Runs the whole program and returns its exit code.
int run_program();

}  // namespace quillmarch
