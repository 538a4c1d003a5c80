/*
 * Cuts a child's output into lines: read_line takes them from unread_ and calls read_output for
 * more only while no line feed is buffered, and read_rest repeats that to the end.
 */
#include "bench/support/child.h"

#include <utility>

namespace quillmarch::bench {

std::optional<std::string> child::read_line() {
    for (;;) {
        const auto end = unread_.find('\n');
        if (end != std::string::npos) {
            std::string line = unread_.substr(0, end);
            unread_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (output_ended_) {
            if (unread_.empty()) return std::nullopt;
            // Output that ends without a line feed still gives its last piece; the exchange
            // empties unread_, so the next call returns nothing.
            return std::exchange(unread_, {});
        }
        char chunk[4096];
        const std::size_t got = read_output(chunk, sizeof chunk);
        if (got == 0) output_ended_ = true;
        else unread_.append(chunk, got);
    }
}

std::string child::read_rest() {
    std::string all;
    while (auto line = read_line()) all += *line + "\n";
    return all;
}

}  // namespace quillmarch::bench
