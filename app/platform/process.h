// Starting a child process without a console window of its own, with its
// standard output on a pipe when asked.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/compile/job_environment.h"

namespace quillmarch::platform {

enum class child_output {
    inherit,          // the program's process-level handles
    capture,          // standard output on a pipe; standard error inherited
    capture_merged,   // standard output and standard error on one pipe
    discard,          // both to the null device
};

struct child_request {
    std::vector<std::string> arguments;  // the program first
    std::string working_folder;          // empty: the program's own
    const environment* env = nullptr;    // null: the program's own
    child_output output = child_output::inherit;
};

// A started child. Destroying it closes the pipe but neither stops the child
// nor waits for it.
class child_process {
public:
    // Throws std::system_error with the system's code when the child cannot be started.
    explicit child_process(const child_request& request);
    ~child_process();
    child_process(child_process&&) noexcept;
    child_process& operator=(child_process&&) noexcept;

    // Reads captured output; returns 0 at its end. Throws std::system_error.
    std::size_t read_output(char* buffer, std::size_t size);

    // Waits for the end. A child ended by signal N gives -N.
    int wait();

    // Leaves the child running and unreaped in the background.
    void detach();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quillmarch::platform
