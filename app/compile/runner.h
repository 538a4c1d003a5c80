// The one way the program starts child processes. Every child runs without
// a console window and gets no input.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/compile/job_environment.h"
#include "app/platform/process.h"

namespace quillmarch {

// A child that ended with an exit status other than 0.
class called_process_error : public std::runtime_error {
public:
    called_process_error(const std::vector<std::string>& command, int status);
    int status() const { return status_; }

private:
    int status_;
};

// Output that is not text in the system's code page.
class decode_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output captured and decoded in the system's code page, with CR LF
// and CR turned into LF; standard error goes to the program's process-level
// handle. Throws when the child cannot start, fails or prints undecodable text.
std::string check_output(const std::vector<std::string>& command);

// Both output streams captured to their end and dropped. Throws when the
// child cannot start or fails.
void run(const std::vector<std::string>& command);

// Output streams left as the program's. Throws when the child cannot start or fails.
void check_call(const std::vector<std::string>& command);

// A running child whose standard output and standard error arrive as UTF-8
// lines on one pipe. An exit status other than 0 is no error here.
class Popen {
public:
    using line_sink = std::function<void(std::string_view line)>;

    // An empty working folder leaves the child in the program's own.
    Popen(const std::vector<std::string>& command, const std::string& working_folder,
          const environment& env);

    // Reads to the end of the output, handing over each line as it arrives,
    // invalid UTF-8 replaced by U+FFFD.
    void read_lines(const line_sink& sink);

    int wait();
    std::optional<int> returncode() const { return returncode_; }

private:
    platform::child_process child_;
    std::optional<int> returncode_;
};

}  // namespace quillmarch
