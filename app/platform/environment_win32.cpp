/*
 * Walks the run of zero-terminated strings that Windows returns, converts each name and value to
 * narrow text, and gives the block back.
 */
#include "app/platform/environment.h"

#include <windows.h>

#include "app/platform/wide_text.h"

namespace quillmarch::platform {

environment current_environment() {
    environment result;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return result;
    // An empty string ends the block, so each step past a terminator lands on the next entry or on
    // the end.
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Names such as "=C:" (a drive's current folder) start with '='.
        auto equals = text.find(L'=', 1);
        if (equals == std::wstring_view::npos) continue;
        result.emplace_back(from_wide(text.substr(0, equals)), from_wide(text.substr(equals + 1)));
    }
    FreeEnvironmentStringsW(block);
    return result;
}

}  // namespace quillmarch::platform
