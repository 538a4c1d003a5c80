// What the stand-in program needs from the system it runs on; one file per
// system beside this one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmarch::standin {

// The arguments as UTF-8, the program first, as the caller gave them.
std::vector<std::string> arguments(int argc, char** argv);

// The executable file this process runs, links resolved.
std::string own_file();

// Every NAME=VALUE of the environment, UTF-8.
std::vector<std::string> environment_entries();

// Straight to the standard output handle, byte for byte and at once.
void write_output(std::string_view bytes);

// Ends the process by the signal named (TERM, KILL, ... or a number) where
// the system has signals.
void raise_named_signal(const std::string& name);

}  // namespace quillmarch::standin
