// The stand-in compiler's output for the log benches: lines of about 90
// characters, as Nuitka prints while it builds, identical in every run.
#pragma once

#include <cstddef>
#include <string>

namespace quillmarch::bench {

// Writes `count` lines to `path`; returns the number of bytes written.
std::size_t write_compiler_output(const std::string& path, long count);

}  // namespace quillmarch::bench
