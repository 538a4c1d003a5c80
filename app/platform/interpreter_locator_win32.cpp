/*
 * The where command looks in the current folder before PATH and prints every match.
 */
#include "app/platform/interpreter_locator.h"

namespace quillmarch::platform {

std::vector<std::string> interpreter_locator_command() { return {"where", "python"}; }

std::string fallback_interpreter_name() { return "python.exe"; }

}  // namespace quillmarch::platform
