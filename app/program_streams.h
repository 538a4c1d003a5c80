// The program's own standard output and error streams. Start-up can send
// them into log files; the process-level handles, which children inherit,
// stay as they are.
#pragma once

#include <string_view>

namespace quillmarch {

// Writes UTF-8 text to the program's standard error stream as it is at this
// moment. Safe from any thread.
void write_error(std::string_view text);

// Writes to the program's standard output stream. The program itself writes
// nothing there; the stream exists so that start-up can redirect it.
void write_output(std::string_view text);

// Opens "error_log.txt", then "output_log.txt", in the working folder and
// makes them the program's two streams. Stops silently at the first failure;
// a stream replaced before it stays replaced.
void redirect_program_streams();

// Flushes and closes the log files.
void close_program_streams();

}  // namespace quillmarch
