// The built program started as a child process, and copies of it with their
// own toolkit folders for the tests that change those folders.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmarch::testing {

struct child_options {
    std::string program = QUILLMARCH_EXE;
    std::string cwd;                                  // empty: the test's own
    std::map<std::string, std::string> environment;   // set on top of the test's environment
    std::string stderr_path;                          // empty: the test's standard error
    bool close_standard_streams = false;              // start without fd 0, 1 and 2
    // Folders covered by an empty file system for the child alone (a private
    // mount namespace), so the toolkit cannot fall back on them.
    std::vector<std::string> hidden_folders;
};

class program_child {
public:
    explicit program_child(const child_options& options);
    ~program_child();  // kills the child if it still runs
    program_child(const program_child&) = delete;
    program_child& operator=(const program_child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code, or minus the signal number; nothing on time-out.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

private:
    void reap(bool block);

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Whether this process may make a private mount namespace (for hidden_folders).
bool can_hide_folders();

// The program with copies of its tcl and tk folders in a new temp folder
// (canonical path), removed again at the end.
class program_copy {
public:
    program_copy();
    ~program_copy();
    program_copy(const program_copy&) = delete;
    program_copy& operator=(const program_copy&) = delete;

    const std::string& dir() const { return dir_; }
    std::string program() const { return dir_ + "/quillmarch"; }

private:
    std::string dir_;
};

// A new empty temp folder (canonical path), removed again at the end.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace quillmarch::testing
