/*
 * Prepares the process's identity, library search and standard streams, and works out where the
 * executable lies. To find the folder, program_folder takes the path from program_file, has its
 * links resolved, cuts off the file name and asks for the short form. When resolving or shortening
 * fails, the path from the step before is used instead, so a partial failure still gives a usable
 * folder. The stream set-up has to run before other code writes to those streams.
 */
#include "app/platform/startup.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/platform/wide_text.h"

namespace quillmarch::platform {

void set_application_identity(const wchar_t* app_id) {
    // Looked up at run time: older systems do not have it.
    using set_id_function = HRESULT(WINAPI*)(PCWSTR);
    // This finds the library if it is already loaded but does not load it; otherwise the identity
    // stays unset.
    HMODULE shell = GetModuleHandleW(L"Shell32.dll");
    if (!shell) return;
    auto set_id = reinterpret_cast<set_id_function>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (set_id) set_id(app_id);
}

// The empty string removes the current folder from the search, whereas null would restore the
// default order.
void restrict_library_search() { SetDllDirectoryW(L""); }

void ensure_standard_streams() {
    // A program started from the file manager has no standard streams at all.
    auto missing = [](DWORD which) {
        HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    if (missing(STD_INPUT_HANDLE)) std::freopen("NUL:", "r", stdin);
    const std::pair<DWORD, std::FILE*> writers[] = {{STD_OUTPUT_HANDLE, stdout}, {STD_ERROR_HANDLE, stderr}};
    for (const auto& [which, stream] : writers) {
        if (!missing(which)) continue;
        HANDLE null_device = CreateFileW(L"NUL:", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
        // The handle stays open on purpose, as it is now the process's standard handle.
        // SetStdHandle serves code that asks Windows for the handle, and freopen serves the C
        // stream.
        if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(which, null_device);
        std::freopen("NUL:", "w", stream);
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
}

std::string program_file() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means that the path was cut off, so the buffer doubles
        // from 260 to 520 and so on until it fits.
        if (length < buffer.size()) return from_wide(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The final path of the running executable, links resolved, without the
// \\?\ prefix that GetFinalPathNameByHandleW puts in front.
std::wstring final_program_path() {
    std::wstring module = to_wide(program_file());
    // No access rights are requested, since the handle serves just to query the name.
    HANDLE file = CreateFileW(module.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return module;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    // When the buffer is too small, the result is the size needed; on success it is the length
    // without the terminator.
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    CloseHandle(file);
    if (length == 0 || length >= path.size()) return module;
    path.resize(length);
    // This longer prefix is tested first because the shorter one matches it too. Dropping its 8
    // characters and adding two backslashes turns \\?\UNC\server\share into \\server\share.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

}  // namespace

std::string program_folder() {
    std::wstring file = final_program_path();
    auto separator = file.find_last_of(L"\\/");
    std::wstring folder = separator == std::wstring::npos ? L"." : file.substr(0, separator);
    // For C:\app.exe the cut leaves "C:", which means the current folder on that drive; the added
    // backslash makes it the root.
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    DWORD length = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (length == 0) return from_wide(folder);
    std::wstring short_form(length, L'\0');
    length = GetShortPathNameW(folder.c_str(), short_form.data(), length);
    // The sizing call counted the terminator and this one does not, so success gives a smaller
    // number. An equal or larger one means that the path changed in between.
    if (length == 0 || length >= short_form.size()) return from_wide(folder);
    short_form.resize(length);
    return from_wide(short_form);
}

void set_environment_variable(std::string_view name, std::string_view value) {
    // Through the C runtime, which also sets the process's own variable, so
    // the toolkit and every child see it.
    _wputenv_s(to_wide(name).c_str(), to_wide(value).c_str());
}

void end_process(int exit_code) {
    std::fflush(nullptr);
    // Leaves without exit handlers or static destructors, so buffered output has to be flushed
    // beforehand.
    _exit(exit_code);
}

}  // namespace quillmarch::platform
