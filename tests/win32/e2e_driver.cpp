// The Windows side of the end-to-end test: finds the program's windows and
// message boxes and acts on them as a user would.
//   wait TITLE SECONDS      ends with 0 once a visible top-level window has
//                           this title, 1 when none has by then
//   absent TITLE SECONDS    ends with 0 when no such window shows up by then
//   box TITLE SECONDS       waits for a message box with this title, prints
//                           its texts (one a line, buttons last) and presses
//                           its OK button
//   close TITLE             asks the window to close, as its close box does
//   clipboard TEXT          puts the text on the clipboard
//   long PATH               prints the path with every part in its long form
//   windows                 prints every visible top-level window: its
//                           title, a tab, the file of its process
// Texts are UTF-8 on output; the console's code page is left alone.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

void print(const std::string& line) {
    std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring window_text(HWND window) {
    wchar_t buffer[4096];
    int length = GetWindowTextW(window, buffer, 4096);
    return std::wstring(buffer, length > 0 ? length : 0);
}

std::wstring class_of(HWND window) {
    wchar_t buffer[256];
    int length = GetClassNameW(window, buffer, 256);
    return std::wstring(buffer, length > 0 ? length : 0);
}

std::vector<HWND> top_level_windows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A visible top-level window with exactly this title; a message box when
// dialog_only is set.
HWND find_window(const std::wstring& title, bool dialog_only) {
    for (HWND window : top_level_windows())
        if (window_text(window) == title && (!dialog_only || class_of(window) == L"#32770")) return window;
    return nullptr;
}

HWND wait_for(const std::wstring& title, double seconds, bool dialog_only) {
    DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    for (;;) {
        if (HWND window = find_window(title, dialog_only)) return window;
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return nullptr;
        Sleep(50);
    }
}

std::string process_file(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    wchar_t buffer[32768];
    DWORD length = 32768;
    std::wstring file = QueryFullProcessImageNameW(process, 0, buffer, &length) ? std::wstring(buffer, length)
                                                                               : std::wstring();
    CloseHandle(process);
    return utf8(file);
}

int box(const std::wstring& title, double seconds) {
    HWND dialog = wait_for(title, seconds, true);
    if (!dialog) return 1;
    // The texts first, then the buttons, each in the order of the dialog.
    std::vector<HWND> children;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (bool buttons : {false, true})
        for (HWND child : children) {
            std::wstring text = window_text(child);
            if (text.empty() || (_wcsicmp(class_of(child).c_str(), L"Button") == 0) != buttons) continue;
            print(utf8(text));
        }
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) return 2;
    SendMessageW(ok, BM_CLICK, 0, 0);
    return 0;
}

int set_clipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const std::wstring command = argv[1];
    auto seconds = [&](int i) { return i < argc ? std::wcstod(argv[i], nullptr) : 10.0; };
    if (command == L"wait" && argc >= 3) return wait_for(argv[2], seconds(3), false) ? 0 : 1;
    if (command == L"absent" && argc >= 3) return wait_for(argv[2], seconds(3), false) ? 1 : 0;
    if (command == L"box" && argc >= 3) return box(argv[2], seconds(3));
    if (command == L"close" && argc >= 3) {
        HWND window = find_window(argv[2], false);
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == L"clipboard" && argc >= 3) return set_clipboard(argv[2]);
    if (command == L"long" && argc >= 3) {
        wchar_t buffer[32768];
        DWORD length = GetLongPathNameW(argv[2], buffer, 32768);
        if (length == 0 || length >= 32768) return 1;
        print(utf8(std::wstring(buffer, length)));
        return 0;
    }
    if (command == L"windows") {
        for (HWND window : top_level_windows()) print(utf8(window_text(window)) + "\t" + process_file(window));
        return 0;
    }
    return 98;
}
