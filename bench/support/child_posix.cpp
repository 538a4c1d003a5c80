/*
 * Starts a child with posix_spawnp, its standard input and output on pipes or /dev/null, and keeps
 * the pid, this process's pipe ends and the exit status in child::state. read_output feeds
 * read_line, and close_input lets the child see the end of its input. wait stores the status and
 * sets reaped, which terminate and the destructor check first. Resident sizes are read from /proc.
 */
#include "bench/support/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

extern char** environ;

namespace quillmarch::bench {

struct child::state {
    pid_t pid = -1;
    int input_fd = -1;
    int output_fd = -1;
    bool reaped = false;
    int status = 0;
};

namespace {

void close_fd(int& fd) {
    if (fd != -1) close(fd);
    fd = -1;
}

}  // namespace

child::child(const child_options& options) : state_(std::make_unique<state>()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.working_folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());

    int input[2] = {-1, -1}, output[2] = {-1, -1};
    if (options.input_pipe) {
        // Close-on-exec keeps this process's ends out of the child: with a copy of input[1] it
        // would never see its input end. The dup2 copy on 0 does not carry the flag.
        if (pipe2(input, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (options.output_pipe) {
        if (pipe2(output, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }

    std::vector<char*> argv;
    for (const auto& item : options.arguments) argv.push_back(const_cast<char*>(item.c_str()));
    argv.push_back(nullptr);
    int error = posix_spawnp(&state_->pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. With output[1] still open here, read_output would never
    // reach the end of the pipe.
    close_fd(input[0]);
    close_fd(output[1]);
    if (error != 0) {
        close_fd(input[1]);
        close_fd(output[0]);
        throw std::system_error(error, std::generic_category(), "cannot start " + options.arguments[0]);
    }
    state_->input_fd = input[1];
    state_->output_fd = output[0];
}

child::~child() {
    if (!state_) return;
    if (!state_->reaped) terminate();
    close_fd(state_->input_fd);
    close_fd(state_->output_fd);
}

long child::pid() const { return state_->pid; }

std::size_t child::read_output(char* buffer, std::size_t size) {
    if (state_->output_fd == -1) return 0;
    for (;;) {
        const ssize_t got = read(state_->output_fd, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

void child::close_input() { close_fd(state_->input_fd); }

int child::terminate() {
    // After reaping, the pid may belong to another process, so no signal is sent.
    if (!state_->reaped) kill(state_->pid, SIGTERM);
    return wait();
}

int child::wait() {
    if (!state_->reaped) {
        int status = 0;
        while (waitpid(state_->pid, &status, 0) == -1 && errno == EINTR) {}
        state_->reaped = true;
        // An exit code is kept as it is, a death by signal as the negative signal number: SIGTERM,
        // 15, gives -15.
        state_->status = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    return state_->status;
}

std::vector<std::string> through_shell(const std::vector<std::string>& command) {
    // sh takes the first word after the script as $0 and the others as $@, so the command's words
    // arrive unsplit. exec replaces the shell, so the pid is the program's own.
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\""};
    shell.insert(shell.end(), command.begin(), command.end());
    return shell;
}

namespace {

long resident_kib_of(const std::string& status_file) {
    std::ifstream in(status_file);
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

}  // namespace

long resident_kib() { return resident_kib_of("/proc/self/status"); }

long resident_kib(const child& process) {
    return resident_kib_of("/proc/" + std::to_string(process.pid()) + "/status");
}

}  // namespace quillmarch::bench
