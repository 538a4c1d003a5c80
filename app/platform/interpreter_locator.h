// How this system locates a Python interpreter on the search path.
#pragma once

#include <string>
#include <vector>

namespace quillmarch::platform {

// The locator command, whose first output line names the interpreter.
std::vector<std::string> interpreter_locator_command();

// The interpreter's file name in the program's folder, used when the
// locator gives no answer.
std::string fallback_interpreter_name();

}  // namespace quillmarch::platform
