/*
 * Answers questions about paths with stat, which follows links, and creates folders and log files;
 * each path is copied first because a string_view need not be zero-terminated.
 */
#include "app/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quillmarch::platform {

path_style native_path_style() { return path_style::posix; }

bool path_exists(std::string_view path) {
    struct stat info;
    return stat(std::string(path).c_str(), &info) == 0;
}

bool is_folder(std::string_view path) {
    struct stat info;
    return stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void create_folder(std::string_view path) {
    std::string name(path);
    // The umask still narrows 0777. A folder that already exists or a missing parent is an error.
    if (mkdir(name.c_str(), 0777) != 0) {
        // Saved first, because building the message may change errno.
        int error = errno;
        throw std::system_error(error, std::generic_category(),
                                "cannot create the folder '" + name + "'");
    }
}

std::FILE* open_log_file(std::string_view path) {
    // "e": close-on-exec, so no child process ever holds the log open.
    return std::fopen(std::string(path).c_str(), "wbe");
}

}  // namespace quillmarch::platform
