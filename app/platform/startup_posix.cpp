/*
 * Fills gaps in the standard descriptors, finds the executable through /proc/self/exe and ends the
 * process; application identity and library search need no work here.
 */
#include "app/platform/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quillmarch::platform {

void set_application_identity(const wchar_t*) {}

void restrict_library_search() {}

void ensure_standard_streams() {
    // Going upwards matters: with 0 and 2 closed, 0 is filled first, so the next open() yields 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is this one.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

std::string program_file() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminator, so the returned length marks the end.
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string program_folder() {
    std::string file = program_file();
    auto slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/opt/app" gives "/opt", but "/app" must give "/" and not an empty string.
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

void set_environment_variable(std::string_view name, std::string_view value) {
    setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void end_process(int exit_code) {
    std::fflush(nullptr);
    // _exit skips exit handlers and static destructors, and with them the usual flush, hence the
    // call above.
    _exit(exit_code);
}

}  // namespace quillmarch::platform
