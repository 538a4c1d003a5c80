// Process-level preparation that differs between Windows and POSIX.
#pragma once

#include <string>
#include <string_view>

namespace quillmarch::platform {

// Groups the program's windows on the taskbar under app_id, where the
// system has such a notion. Failures are ignored.
void set_application_identity(const wchar_t* app_id);

// Keeps the current folder out of the library search order, where there is
// one. Failures are ignored.
void restrict_library_search();

// Gives a process started without a standard input, output or error stream
// a null device in its place, so nothing later writes into a stray handle.
void ensure_standard_streams();

// The folder that holds the executable file, links resolved (and in the
// short form where the file system keeps one).
std::string program_folder();

// The executable file itself, for the toolkit's own initialisation.
std::string program_file();

void set_environment_variable(std::string_view name, std::string_view value);

// Ends the process at once with the given code. Background threads are
// abandoned wherever they are; nothing runs static destructors under them.
[[noreturn]] void end_process(int exit_code);

}  // namespace quillmarch::platform
