// Child processes the way a bench needs them: pipes on both ends when asked,
// a pid to measure, and an end the bench decides.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmarch::bench {

struct child_options {
    std::vector<std::string> arguments;  // the program first, found on PATH
    std::string working_folder;          // empty: this process's own
    bool input_pipe = false;             // otherwise the null device
    bool output_pipe = false;            // otherwise the null device (standard error stays ours)
};

class child {
public:
    // Throws std::system_error when the child cannot start.
    explicit child(const child_options& options);
    // Ends a child that was not waited for, so no bench leaves one behind.
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    long pid() const;
    // Reads one line of the output without its line end; nothing at its end.
    std::optional<std::string> read_line();
    std::string read_rest();
    // The end of the input: a child that reads it sees the end of its work.
    void close_input();
    // Asks the child to end, then waits for it.
    int terminate();
    int wait();

private:
    // Reads what the output pipe holds; 0 at its end or when there is none.
    std::size_t read_output(char* buffer, std::size_t size);

    struct state;
    std::unique_ptr<state> state_;
    std::string unread_;  // output read from the pipe, not yet as lines
    bool output_ended_ = false;
};

// The same command as a shell would start it.
std::vector<std::string> through_shell(const std::vector<std::string>& command);

// Resident memory in KiB of this process, or of a child; 0 when unknown.
long resident_kib();
long resident_kib(const child& process);

}  // namespace quillmarch::bench
