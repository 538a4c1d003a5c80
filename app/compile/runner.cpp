/*
 * Starts child processes and turns their end into a result or an exception. The free functions run
 * a child to completion and throw on a status other than 0, differing in what becomes of its
 * output. Popen instead streams the output through a decoder and a line splitter and leaves
 * judging the status to its caller. Where output is captured, it is read before waiting.
 */
#include "app/compile/runner.h"

#include "app/compile/text_rules.h"
#include "app/platform/text_encoding.h"

namespace quillmarch {
namespace {

// Builds text for error messages only; quotes inside an item are not escaped, so it is no command
// line to run.
std::string describe_command(const std::vector<std::string>& command) {
    std::string text = "[";
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (i) text += ", ";
        text += "'" + command[i] + "'";
    }
    return text + "]";
}

platform::child_process start(const std::vector<std::string>& command, platform::child_output output) {
    platform::child_request request;
    request.arguments = command;
    request.output = output;
    return platform::child_process(request);
}

// Ends when read_output returns 0; until then each chunk is appended, whatever its size.
std::string read_all(platform::child_process& child) {
    std::string bytes;
    char buffer[8192];
    while (std::size_t got = child.read_output(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
}

void check_status(const std::vector<std::string>& command, int status) {
    if (status != 0) throw called_process_error(command, status);
}

}  // namespace

called_process_error::called_process_error(const std::vector<std::string>& command, int status)
    : std::runtime_error("Command " + describe_command(command) + " returned non-zero exit status " +
                         std::to_string(status) + "."),
      status_(status) {}

std::string check_output(const std::vector<std::string>& command) {
    auto child = start(command, platform::child_output::capture);
    std::string bytes = read_all(child);
    // Checked before decoding, so a failed child is reported by its status even if its output is
    // undecodable too.
    check_status(command, child.wait());
    auto text = platform::decode_system_text(bytes);
    if (!text) throw decode_error("the output of " + describe_command(command) + " cannot be decoded");
    return normalize_newlines(*text);
}

void run(const std::vector<std::string>& command) {
    auto child = start(command, platform::child_output::capture_merged);
    // The bytes are dropped, but the pipe must be drained or a talkative child would block before
    // exiting.
    read_all(child);
    check_status(command, child.wait());
}

void check_call(const std::vector<std::string>& command) {
    // Nothing is captured, so there is no pipe to drain before waiting.
    auto child = start(command, platform::child_output::inherit);
    check_status(command, child.wait());
}

namespace {

platform::child_process start_merged(const std::vector<std::string>& command,
                                     const std::string& working_folder, const environment& env) {
    platform::child_request request;
    request.arguments = command;
    request.working_folder = working_folder;
    // Only a pointer is stored; the caller's environment must outlive the request, which ends with
    // this function.
    request.env = &env;
    request.output = platform::child_output::capture_merged;
    return platform::child_process(request);
}

}  // namespace

Popen::Popen(const std::vector<std::string>& command, const std::string& working_folder,
             const environment& env)
    : child_(start_merged(command, working_folder, env)) {}

void Popen::read_lines(const line_sink& sink) {
    utf8_replacing_decoder decoder;
    line_splitter splitter;
    char buffer[65536];
    while (std::size_t got = child_.read_output(buffer, sizeof buffer))
        splitter.feed(decoder.feed(std::string_view(buffer, got)), sink);
    // The decoder is finished first, since it may still yield a U+FFFD that belongs to the last
    // line.
    splitter.feed(decoder.finish(), sink);
    splitter.finish(sink);
}

int Popen::wait() {
    // returncode() has no value until this wait has returned.
    returncode_ = child_.wait();
    return *returncode_;
}

}  // namespace quillmarch
