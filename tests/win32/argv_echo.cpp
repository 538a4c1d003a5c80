// Stand-in child for the Win32 process tests. The first argument picks what
// it does:
//   record FILE ITEM...  writes its raw command line and the C runtime's argv
//                        to FILE, UTF-8, each text followed by a NUL
//   output               "out 1", "err 1", "out 2" on stdout, stderr, stdout
//   exit N               ends with exit code N
//   environment          its environment block, one NAME=VALUE line each
//   folder               its working folder
//   input                reads standard input to its end, prints the byte count
//   bytes HEX            writes the bytes given in hex to stdout
//   sleep MS             sleeps, then ends with 0
// Everything goes straight to the handles, unbuffered, so that the order of
// the writes is the order on a merged pipe.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::string utf8(const wchar_t* text) { return utf8(text, std::wcslen(text)); }

void write(DWORD which, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int record(int argc, wchar_t** argv) {
    std::string bytes = utf8(GetCommandLineW());
    bytes += '\0';
    for (int i = 0; i < argc; ++i) {
        bytes += utf8(argv[i]);
        bytes += '\0';
    }
    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 90;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 91;
}

int environment_lines() {
    wchar_t* block = GetEnvironmentStringsW();
    std::string text;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) text += utf8(entry) + "\n";
    FreeEnvironmentStringsW(block);
    write(STD_OUTPUT_HANDLE, text);
    return 0;
}

int folder() {
    wchar_t buffer[4096];
    DWORD length = GetCurrentDirectoryW(4096, buffer);
    write(STD_OUTPUT_HANDLE, utf8(buffer, length));
    return 0;
}

int input() {
    char buffer[4096];
    DWORD got = 0;
    unsigned long total = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got) total += got;
    write(STD_OUTPUT_HANDLE, std::to_string(total));
    return 0;
}

int bytes(const wchar_t* hex) {
    std::string out;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        wchar_t pair[3] = {hex[i], hex[i + 1], L'\0'};
        out += static_cast<char>(std::wcstoul(pair, nullptr, 16));
    }
    write(STD_OUTPUT_HANDLE, out);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const std::wstring mode = argv[1];
    if (mode == L"record" && argc >= 3) return record(argc, argv);
    if (mode == L"output") {
        write(STD_OUTPUT_HANDLE, "out 1\n");
        write(STD_ERROR_HANDLE, "err 1\n");
        write(STD_OUTPUT_HANDLE, "out 2\n");
        return 0;
    }
    if (mode == L"exit" && argc >= 3) return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    if (mode == L"environment") return environment_lines();
    if (mode == L"folder") return folder();
    if (mode == L"input") return input();
    if (mode == L"bytes" && argc >= 3) return bytes(argv[2]);
    if (mode == L"sleep" && argc >= 3) {
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        return 0;
    }
    return 98;
}
