// Joining an argument list into one command line by the argument rules of
// the Microsoft C runtime, so the child's argv comes back item for item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmarch {

// One item: quoted when it holds a blank or a tab, or is empty; backslashes
// before a double quote, or ending a quoted item, are doubled; a double
// quote gets a backslash before it.
std::string quote_msvcrt_argument(std::string_view item);

// The items quoted and joined with one blank.
std::string join_msvcrt_command_line(const std::vector<std::string>& items);

}  // namespace quillmarch
