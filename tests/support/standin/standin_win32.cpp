#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "standin.h"

namespace quillmarch::standin {
namespace {

std::string utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
    // The wide command line: the narrow argv is in the ANSI code page.
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(utf8(parsed[i], std::wcslen(parsed[i])));
    LocalFree(parsed);
    return items;
}

std::string own_file() {
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return utf8(buffer, length);
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1)
        entries.push_back(utf8(entry, std::wcslen(entry)));
    FreeEnvironmentStringsW(block);
    return entries;
}

void write_output(std::string_view bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// No signals: the process ends the way an unhandled one would end it.
void raise_named_signal(const std::string&) { TerminateProcess(GetCurrentProcess(), 3); }

}  // namespace quillmarch::standin
