#include "app/platform/shell.h"

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>

#include "app/platform/wide_text.h"

namespace quillmarch::platform {
namespace {

// The shell wants COM on the calling thread; a second call is harmless.
void prepare_thread_for_shell() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }

// No verb: the target's default action, as a double click would do.
bool shell_open(const std::wstring& target, DWORD& error) {
    prepare_thread_for_shell();
    SetLastError(0);
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return true;
    error = GetLastError();
    if (error == 0) error = result == 0 ? ERROR_OUTOFMEMORY : static_cast<DWORD>(result);
    return false;
}

}  // namespace

bool open_web_address(std::string_view url) {
    DWORD error = 0;
    return shell_open(to_wide(url), error);
}

void open_folder(std::string_view path) {
    DWORD error = 0;
    if (!shell_open(to_wide(path), error))
        throw windows_error(error, "cannot open the folder '" + std::string(path) + "'");
}

}  // namespace quillmarch::platform
