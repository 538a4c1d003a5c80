// Decoding captured child output that comes without a stated encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmarch::platform {

// Decodes bytes in the system's legacy code page (the locale's codeset on
// POSIX) into UTF-8. Empty when some byte sequence cannot be decoded.
std::optional<std::string> decode_system_text(std::string_view bytes);

}  // namespace quillmarch::platform
