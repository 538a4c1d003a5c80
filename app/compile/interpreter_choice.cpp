#include "app/compile/interpreter_choice.h"

#include <vector>

#include "app/compile/text_rules.h"

namespace quillmarch {

std::string choose_interpreter(const std::optional<std::string>& locator_output,
                               std::string_view fallback) {
    if (!locator_output) {
        return std::string(fallback);
    }
    const std::vector<std::string> lines = split_lines(*locator_output);
    if (lines.empty()) {
        return std::string(fallback);
    }
    // The rest of the locator's lines are other matches, never used.
    return trim(lines.front());
}

}  // namespace quillmarch
