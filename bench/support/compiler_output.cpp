/*
 * Writes numbered lines, each a formatted head filled up from a fixed tail to a length that
 * follows from its index. Binary mode keeps each line feed one byte, so the returned sum counts
 * what is written.
 */
#include "bench/support/compiler_output.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillmarch::bench {

std::size_t write_compiler_output(const std::string& path, long count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    static const std::string tail =
        " -fPIC -O2 -fwrapv -pipe -Wno-unused-but-set-variable -I/usr/include/python3.11 -DNDEBUG";
    std::size_t bytes = 0;
    char head[128];
    for (long i = 0; i < count; ++i) {
        int n = std::snprintf(head, sizeof head, "Nuitka-Scons: [%6ld/%6ld] module_%05ld.c", i + 1, count,
                              i % 100000);
        std::string line(head, static_cast<std::size_t>(n));
        // 86 to 94 characters, 90 on average.
        const std::size_t length = 86 + static_cast<std::size_t>(i % 9);
        // For index 0 and a count of up to six digits, the head's 44 characters take 42 of the
        // tail. A head longer than the target takes none, as the unsigned difference would wrap.
        line += tail.substr(0, length > line.size() ? length - line.size() : 0);
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        bytes += line.size();
    }
    if (!out) throw std::runtime_error("cannot write " + path);
    return bytes;
}

}  // namespace quillmarch::bench
