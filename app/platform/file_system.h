// The few file-system operations the program needs, on UTF-8 paths.
#pragma once

#include <cstdio>
#include <string_view>

#include "app/compile/path_rules.h"

namespace quillmarch::platform {

path_style native_path_style();

// True when a status query of the path, following links, succeeds.
bool path_exists(std::string_view path);

bool is_folder(std::string_view path);

// Creates one folder with the default rights. Throws std::system_error.
void create_folder(std::string_view path);

// Opens a file for writing, created or emptied, in binary mode and never
// inherited by child processes. Null when it cannot be opened.
std::FILE* open_log_file(std::string_view path);

}  // namespace quillmarch::platform
