#include "app/compile/command_quoting.h"

#include <cstddef>

namespace quillmarch {

std::string quote_msvcrt_argument(std::string_view item) {
    const bool quoted = item.empty() || item.find_first_of(" \t") != std::string_view::npos;
    std::string result;
    result.reserve(item.size() + 2);
    if (quoted) {
        result += '"';
    }
    // Backslashes mean something to the C runtime only in front of a double
    // quote, so they are held back until the next character shows whether
    // they must be doubled.
    std::size_t backslashes = 0;
    for (const char c : item) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            result.append(backslashes * 2 + 1, '\\');
            result += '"';
            backslashes = 0;
        } else {
            result.append(backslashes, '\\');
            result += c;
            backslashes = 0;
        }
    }
    if (quoted) {
        // They stand before the closing quote.
        result.append(backslashes * 2, '\\');
        result += '"';
    } else {
        result.append(backslashes, '\\');
    }
    return result;
}

std::string join_msvcrt_command_line(const std::vector<std::string>& items) {
    std::string result;
    for (const std::string& item : items) {
        if (!result.empty()) {
            result += ' ';
        }
        result += quote_msvcrt_argument(item);
    }
    return result;
}

}  // namespace quillmarch
