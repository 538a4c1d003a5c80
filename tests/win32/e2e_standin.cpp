// Stand-in for python.exe and where.exe in the end-to-end test of the real
// program under Wine. What it does depends on the name it was copied to:
//   where.exe   records its raw command line and argv in <control>\where.call,
//               prints <control>\where.out (UTF-8) in the ANSI code page, ends
//               with <control>\where.exit
//   any other   the interpreter: the call is a "version" (-m nuitka --version),
//               "compile" (-m nuitka ...), "install" (-m pip ...) or "other"
// <control> is the folder named by <own folder>\control_folder.txt, else the
// own folder. Each interpreter call n of a mode leaves
//   <mode>.<n>.call  the raw command line, the module path, then argv, each
//                    text UTF-8 and followed by a NUL
//   <mode>.<n>.cwd   its working folder
//   <mode>.<n>.env   its environment block, NUL after each NAME=VALUE
//   <mode>.<n>.done  written last, just before it ends
// and is answered from <mode>.out (printed line by line, each line written on
// its own so it reaches a pipe at once), <mode>.hold (waits until
// <mode>.release exists), <mode>.exit, and compile.make_output_dir (creates
// the folder of --output-dir=).
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::string utf8(const std::wstring& text) { return utf8(text.c_str(), text.size()); }

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool read_file(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return true;
}

void write_file(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::exit(90);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

void write_out(const std::string& bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Each line on its own write: a reader sees it while this process still runs.
void print_lines(const std::string& bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        write_out(bytes.substr(start, end - start));
        start = end;
    }
}

int exit_code(const std::wstring& path) {
    std::string text;
    return read_file(path, text) ? std::atoi(text.c_str()) : 0;
}

std::wstring module_path() {
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return std::wstring(buffer, length);
}

std::wstring control_folder(const std::wstring& module) {
    std::wstring own = module.substr(0, module.find_last_of(L'\\'));
    std::string named;
    if (!read_file(own + L"\\control_folder.txt", named)) return own;
    while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) named.pop_back();
    return wide(named);
}

int locator(const std::wstring& dir, int argc, wchar_t** argv) {
    std::string record = utf8(GetCommandLineW(), std::wcslen(GetCommandLineW())) + '\0';
    for (int i = 0; i < argc; ++i) record += utf8(argv[i], std::wcslen(argv[i])) + '\0';
    write_file(dir + L"\\where.call", record);
    std::string out;
    if (read_file(dir + L"\\where.out", out)) {
        // As the system's own tools print: in the ANSI code page.
        std::wstring text = wide(out);
        int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                            nullptr);
        print_lines(bytes);
    }
    return exit_code(dir + L"\\where.exit");
}

int interpreter(const std::wstring& dir, const std::wstring& module, int argc, wchar_t** argv) {
    auto arg = [&](int i) -> std::wstring_view { return i < argc ? argv[i] : L""; };
    std::wstring mode = L"other";
    if (arg(1) == L"-m" && arg(2) == L"nuitka") mode = arg(3) == L"--version" ? L"version" : L"compile";
    else if (arg(1) == L"-m" && arg(2) == L"pip") mode = L"install";
    const std::wstring base = dir + L"\\" + mode;

    int n = 0;
    while (exists(base + L"." + std::to_wstring(n) + L".call")) ++n;
    const std::wstring call = base + L"." + std::to_wstring(n);

    std::string record = utf8(GetCommandLineW(), std::wcslen(GetCommandLineW())) + '\0' + utf8(module) + '\0';
    for (int i = 0; i < argc; ++i) record += utf8(argv[i], std::wcslen(argv[i])) + '\0';
    wchar_t folder[32768];
    DWORD folder_length = GetCurrentDirectoryW(32768, folder);
    write_file(call + L".cwd", utf8(folder, folder_length));
    std::string env;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1)
        env += utf8(entry, std::wcslen(entry)) + '\0';
    FreeEnvironmentStringsW(block);
    write_file(call + L".env", env);
    // The call record last: once it is there, the others are too.
    write_file(call + L".tmp", record);
    MoveFileExW((call + L".tmp").c_str(), (call + L".call").c_str(), MOVEFILE_REPLACE_EXISTING);

    if (exists(base + L".hold"))
        while (!exists(base + L".release") && exists(dir)) Sleep(20);
    std::string out;
    if (read_file(base + L".out", out)) print_lines(out);
    if (mode == L"compile" && exists(dir + L"\\compile.make_output_dir")) {
        const std::wstring option = L"--output-dir=";
        for (int i = 1; i < argc; ++i)
            if (std::wcsncmp(argv[i], option.c_str(), option.size()) == 0)
                CreateDirectoryW(argv[i] + option.size(), nullptr);
    }
    int status = exit_code(base + L".exit");
    write_file(call + L".done", "");
    return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring module = module_path();
    const std::wstring dir = control_folder(module);
    std::wstring name = module.substr(module.find_last_of(L'\\') + 1);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    if (name == L"where.exe") return locator(dir, argc, argv);
    return interpreter(dir, module, argc, argv);
}
