// Path rules of the compile job, for Windows and for POSIX, as pure functions
// so both sets can be tested on any host.
#pragma once

#include <string>
#include <string_view>

namespace quillmarch {

enum class path_style { windows, posix };

// Windows: "C:" or "//server/share" (either separator), else empty.
// POSIX: always empty.
std::string_view drive_part(std::string_view path, path_style style);

// The folder that holds the last name of the path: the part up to its last
// separator, with trailing separators removed unless only separators remain.
// "C:/work/app.py" -> "C:/work", "C:/app.py" -> "C:/", "app.py" -> "".
std::string folder_part(std::string_view path, path_style style);

// Joins a folder and a name. Windows puts a backslash between them unless the
// folder is empty, ends with a separator, or is a bare drive ("C:" + "x" ->
// "C:x"); POSIX puts a slash unless the folder is empty or ends with one.
std::string join_path(std::string_view folder, std::string_view name, path_style style);

}  // namespace quillmarch
