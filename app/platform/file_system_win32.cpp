#include "app/platform/file_system.h"

#include <windows.h>

#include <string>

#include "app/platform/wide_text.h"

namespace quillmarch::platform {

path_style native_path_style() { return path_style::windows; }

bool path_exists(std::string_view path) {
    if (path.empty()) return false;
    std::wstring wide = to_wide(path);
    // Opening follows links, as a status query does; folders need backup semantics.
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    DWORD error = GetLastError();
    // A file held open without sharing (a page file, say) still exists.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(wide.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            return true;
        }
    }
    return false;
}

bool is_folder(std::string_view path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void create_folder(std::string_view path) {
    if (!CreateDirectoryW(to_wide(path).c_str(), nullptr))
        throw windows_error(GetLastError(), "cannot create the folder '" + std::string(path) + "'");
}

std::FILE* open_log_file(std::string_view path) {
    // "N": the handle is not inherited by child processes.
    return _wfopen(to_wide(path).c_str(), L"wbN");
}

}  // namespace quillmarch::platform
