/*
 * Finds the Python interpreter by running the platform's locator command and passing its answer to
 * the choice rule. The fallback is a path in the program's own folder.
 */
#include <optional>

#include "app/compile/interpreter_choice.h"
#include "app/compile/path_rules.h"
#include "app/compile/runner.h"
#include "app/platform/file_system.h"
#include "app/platform/interpreter_locator.h"
#include "app/platform/startup.h"
#include "app/window/quillmarch.h"

namespace quillmarch {

std::string Quillmarch::find_system_python() {
    // Stays without a value when check_output throws, which the choice rule tells apart from an
    // answer that is merely empty.
    std::optional<std::string> output;
    try {
        output = check_output(platform::interpreter_locator_command());
    } catch (...) {
        // Any failure of the locator means: use the interpreter beside the program.
    }
    const std::string fallback = join_path(platform::program_folder(), platform::fallback_interpreter_name(),
                                           platform::native_path_style());
    return choose_interpreter(output, fallback);
}

}  // namespace quillmarch
