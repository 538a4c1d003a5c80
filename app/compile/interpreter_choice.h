// What the interpreter search makes of the locator's answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmarch {

// locator_output is empty when the locator could not be started, exited with
// a code other than 0, or printed undecodable text. The result is the first
// line, trimmed, or the fallback when there is no answer or no line at all.
// A blank first line gives the empty text, not the fallback.
std::string choose_interpreter(const std::optional<std::string>& locator_output,
                               std::string_view fallback);

}  // namespace quillmarch
