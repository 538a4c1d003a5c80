/*
 * Decodes through UTF-16: one call measures, a second fills the buffer, and the result is then
 * narrowed.
 */
#include "app/platform/text_encoding.h"

#include <windows.h>

#include "app/platform/wide_text.h"

namespace quillmarch::platform {

std::optional<std::string> decode_system_text(std::string_view bytes) {
    // MultiByteToWideChar rejects a length of zero, which would make empty input look undecodable.
    if (bytes.empty()) return std::string();
    const UINT code_page = GetACP();
    // The flag makes invalid bytes fail instead of being replaced.
    int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                     nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        length);
    return from_wide(wide);
}

}  // namespace quillmarch::platform
