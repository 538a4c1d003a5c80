/*
 * With -a, which prints every match in PATH order, the preferred one first.
 */
#include "app/platform/interpreter_locator.h"

namespace quillmarch::platform {

std::vector<std::string> interpreter_locator_command() { return {"which", "-a", "python3"}; }

std::string fallback_interpreter_name() { return "python3"; }

}  // namespace quillmarch::platform
