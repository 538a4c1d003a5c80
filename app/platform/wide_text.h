// UTF-8 <-> UTF-16 and system error texts, for the Windows side of the
// platform layer only.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace quillmarch::platform {

std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view utf16);

// Error codes of GetLastError, with the system's own message text.
const std::error_category& windows_category();

// A std::system_error for a Windows error code.
std::system_error windows_error(unsigned long code, const std::string& context);

}  // namespace quillmarch::platform
