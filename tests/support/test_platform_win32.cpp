#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/platform/wide_text.h"
#include "support/test_platform.h"

namespace quillmarch::testing {

using platform::from_wide;
using platform::to_wide;

std::string test_binary_folder() {
    wchar_t module[32768];
    DWORD length = GetModuleFileNameW(nullptr, module, 32768);
    std::wstring folder(module, length);
    folder.resize(folder.find_last_of(L'\\'));
    wchar_t short_form[32768];
    length = GetShortPathNameW(folder.c_str(), short_form, 32768);
    return from_wide(length ? std::wstring(short_form, length) : folder);
}

std::string child_folder_name(const std::string& folder) {
    wchar_t full[32768];
    DWORD length = GetFullPathNameW(to_wide(folder).c_str(), 32768, full, nullptr);
    std::wstring name(full, length);
    // A folder name ends without a separator, except at a drive's root.
    if (name.size() > 3 && name.back() == L'\\') name.pop_back();
    return from_wide(name);
}

std::string file_not_found_text() { return "[WinError " + std::to_string(ERROR_FILE_NOT_FOUND) + "]"; }

std::intptr_t redirect_standard_stream(int stream, const std::string& file) {
    std::fflush(nullptr);
    const DWORD which = stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE saved = GetStdHandle(which);
    HANDLE target = CreateFileW(to_wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    SetStdHandle(which, target);
    return reinterpret_cast<std::intptr_t>(saved);
}

void restore_standard_stream(int stream, std::intptr_t saved) {
    std::fflush(nullptr);
    const DWORD which = stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE target = GetStdHandle(which);
    SetStdHandle(which, reinterpret_cast<HANDLE>(saved));
    CloseHandle(target);
}

namespace {

void set_default_value(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

}  // namespace

// The shell opens a folder or an address with the command its class names in
// the registry; this test prefix's classes name the stand-in. A folder's
// class also asks for a DDE conversation with the file manager, which the
// stand-in cannot answer: that request goes.
void use_desktop_opener(const std::string& opener) {
    const std::wstring command = L"\"" + to_wide(opener) + L"\" \"%1\"";
    for (const wchar_t* type : {L"Folder", L"http", L"https"})
        set_default_value(std::wstring(L"Software\\Classes\\") + type + L"\\shell\\open\\command", command);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Folder\\shell\\open\\ddeexec");
}

void post_key_press(const std::string& window_id) {
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(window_id, nullptr, 0)));
    // A keyboard's messages: repeat count 1 and the scan code; a release also
    // has the previous key state and the transition bit.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW('A', MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, 'A', 1 | scan);
    PostMessageW(window, WM_KEYUP, 'A', 1 | scan | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

}  // namespace quillmarch::testing
