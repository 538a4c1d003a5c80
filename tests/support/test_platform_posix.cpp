#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/test_platform.h"

namespace quillmarch::testing {

std::string test_binary_folder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

std::string child_folder_name(const std::string& folder) {
    return std::filesystem::weakly_canonical(folder).string();
}

std::string file_not_found_text() { return std::strerror(ENOENT); }

std::intptr_t redirect_standard_stream(int stream, const std::string& file) {
    std::fflush(nullptr);
    int saved = dup(stream);
    int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(target, stream);
    close(target);
    return saved;
}

void restore_standard_stream(int stream, std::intptr_t saved) {
    std::fflush(nullptr);
    dup2(static_cast<int>(saved), stream);
    close(static_cast<int>(saved));
}

// The stand-in xdg-open on PATH is the opener already.
void use_desktop_opener(const std::string&) {}

}  // namespace quillmarch::testing
