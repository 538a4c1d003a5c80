/*
 * Starts a child with posix_spawn, reads its output through a pipe when asked, and collects its
 * exit status. The constructor gathers signal settings, descriptor actions, arguments and
 * environment in local objects, spawns, and keeps just the pid and the pipe's read end in the
 * state. A caller that captures output should read it to the end before waiting, since a child
 * blocked on a full pipe does not exit. Either wait or detach takes on the reaping, and the reaped
 * flag keeps a second waitpid away from a pid that the system may have reused.
 */
#include "app/platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace quillmarch::platform {
namespace {

std::system_error start_error(int error, const std::string& program) {
    return std::system_error(error, std::generic_category(),
                             "cannot start '" + program + "'");
}

// posix_spawn's helper objects, released on every way out.
struct spawn_setup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    spawn_setup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~spawn_setup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

struct child_process::state {
    pid_t pid = -1;
    // Stays -1 unless output is captured; read_output then reports the end at once.
    int output_fd = -1;
    bool reaped = false;
    int status = 0;
};

child_process::child_process(const child_request& request) : state_(std::make_unique<state>()) {
    const std::string program = request.arguments.empty() ? std::string() : request.arguments[0];
    if (request.arguments.empty()) throw start_error(ENOENT, program);

    spawn_setup setup;
    // The child starts with default signal handling and no blocked signals,
    // whatever the toolkit set up in this process.
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    if (!request.working_folder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_folder.c_str());
    // With the null device as input, a child that reads sees the end at once instead of waiting
    // for a terminal.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);

    int pipe_ends[2] = {-1, -1};
    switch (request.output) {
    case child_output::inherit:
        break;
    case child_output::discard:
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
        // The actions run in the order added, so descriptor 1 already leads to the null device
        // when it is copied to 2.
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
        break;
    case child_output::capture:
    case child_output::capture_merged:
        // Close-on-exec on both ends: no other child started meanwhile
        // inherits this pipe, so its end is seen when this child closes it.
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw start_error(errno, program);
        // The copy made by dup2 is not close-on-exec, so descriptor 1 survives into the new
        // program while the original pipe ends close.
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], 1);
        if (request.output == child_output::capture_merged)
            posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
        break;
    }

    std::vector<char*> argv;
    for (const auto& item : request.arguments) argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env_entries;
    std::vector<char*> envp;
    char** child_environment = environ;
    if (request.env) {
        for (const auto& [name, value] : *request.env) env_entries.push_back(name + "=" + value);
        // Pointers are taken in a second pass, because a growing env_entries may move its strings
        // and leave earlier pointers dangling.
        for (auto& entry : env_entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        child_environment = envp.data();
    }

    // A name such as "python3" is searched for on PATH, while "./tool" is used as a path.
    const bool search_path = program.find('/') == std::string::npos;
    int error = search_path
        ? posix_spawnp(&state_->pid, program.c_str(), &setup.actions, &setup.attributes,
                       argv.data(), child_environment)
        : posix_spawn(&state_->pid, program.c_str(), &setup.actions, &setup.attributes,
                      argv.data(), child_environment);
    // The parent must give up its write end on success too: while it stays open, reading the pipe
    // never reaches an end.
    if (pipe_ends[1] != -1) close(pipe_ends[1]);
    if (error != 0) {
        if (pipe_ends[0] != -1) close(pipe_ends[0]);
        throw start_error(error, program);
    }
    state_->output_fd = pipe_ends[0];
}

child_process::~child_process() {
    // A moved-from object has no state left, hence the first test.
    if (state_ && state_->output_fd != -1) close(state_->output_fd);
}

child_process::child_process(child_process&&) noexcept = default;
child_process& child_process::operator=(child_process&&) noexcept = default;

std::size_t child_process::read_output(char* buffer, std::size_t size) {
    if (state_->output_fd == -1) return 0;
    for (;;) {
        ssize_t got = read(state_->output_fd, buffer, size);
        // Zero means that every writer has closed the pipe. A short read is normal, so callers
        // loop until they get 0.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot read the child's output");
    }
}

int child_process::wait() {
    if (!state_->reaped) {
        int status = 0;
        while (waitpid(state_->pid, &status, 0) == -1) {
            if (errno != EINTR)
                throw std::system_error(errno, std::generic_category(), "cannot wait for the child");
        }
        state_->reaped = true;
        // Exit code 3 gives 3, and a child killed by signal 9 gives -9.
        state_->status = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    return state_->status;
}

void child_process::detach() {
    if (state_->reaped) return;
    // Reaped in the background so that it leaves no zombie behind.
    pid_t pid = state_->pid;
    // A later wait() then returns the stored 0 instead of competing with the thread for the same
    // pid.
    state_->reaped = true;
    // The thread captures the pid by value, since this object may be destroyed long before the
    // child ends.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {}
    }).detach();
}

}  // namespace quillmarch::platform
