/*
 * Starts a program with fork and execve and follows it with waitpid until its exit status is
 * known. The constructor lays out the arguments, environment and folder list before the fork, so
 * the child only has to make system calls on memory that is ready. Later queries and the
 * destructor go through reap(), which stores the status once in status_. The folder classes tie a
 * temporary directory to the life of an object.
 */
#include "program_child.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/standins.h"

extern char** environ;

namespace quillmarch::testing {
namespace {

// Runs in the forked child only: nothing here may allocate.
bool hide(const std::vector<const char*>& folders) {
    // Returning before unshare lets a child with nothing to hide start without the right to make a
    // mount namespace.
    if (folders.empty()) return true;
    if (unshare(CLONE_NEWNS) != 0) return false;
    // The new namespace copies the mounts with their sharing; unless they are made private first,
    // the tmpfs mounts below could spread back to the test's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    for (const char* folder : folders)
        if (mount("none", folder, "tmpfs", MS_RDONLY, nullptr) != 0) return false;
    return true;
}

// The result points into the strings of texts, which must stay alive and unchanged until execve.
// The closing null is the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

program_child::program_child(const child_options& options) {
    std::vector<std::string> arguments{options.program};
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c".
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : options.environment) variables[name] = value;
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    std::vector<const char*> hidden;
    for (const std::string& folder : options.hidden_folders) hidden.push_back(folder.c_str());

    int error_fd = -1;
    if (!options.stderr_path.empty()) {
        error_fd = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (error_fd < 0) throw std::runtime_error("cannot open " + options.stderr_path);
    }

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A failed set-up step ends with 125 and a failed execve with 127, so wait_for_exit()
        // reports them as exit codes. _exit skips the exit handlers and stream buffers copied from
        // the test process.
        if (!hide(hidden)) _exit(125);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(125);
        if (error_fd >= 0 && dup2(error_fd, 2) < 0) _exit(125);
        if (options.close_standard_streams) {
            close(0);
            close(1);
            close(2);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (error_fd >= 0) close(error_fd);
}

program_child::~program_child() {
    if (running()) {
        kill(pid_, SIGKILL);
        reap(true);
    }
}

void program_child::reap(bool block) {
    // Once reaped, the pid may be given to another process, so it must not be waited for again.
    if (status_) return;
    int status = 0;
    pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (done != pid_) return;
    // Exit code 3 is stored as 3, an end by SIGKILL as -9.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool program_child::running() {
    reap(false);
    return !status_;
}

std::optional<int> program_child::wait_for_exit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The status is checked before the clock, so a zero timeout still notices a child that has
    // ended.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status_;
}

bool can_hide_folders() {
    temp_folder probe;
    std::vector<const char*> folders{probe.path().c_str()};
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(hide(folders) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

program_copy::program_copy() : dir_(std::filesystem::canonical(make_temp_dir()).string()) {
    namespace fs = std::filesystem;
    const fs::path built(QUILLMARCH_EXE);
    fs::copy_file(built, program());
    for (const char* folder : {"tcl", "tk"})
        fs::copy(built.parent_path() / folder, fs::path(dir_) / folder, fs::copy_options::recursive);
}

program_copy::~program_copy() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

temp_folder::temp_folder() : path_(std::filesystem::canonical(make_temp_dir()).string()) {}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillmarch::testing
