/*
 * Starts a child with CreateProcessW, giving it inheritable handles for its three standard
 * streams, and keeps the process handle, the pid and this process's pipe ends in child::state.
 * read_output feeds read_line, and close_input lets the child see the end of its input. wait
 * stores the exit code and sets reaped, which terminate and the destructor check first. Resident
 * sizes are working set sizes.
 */
#include <windows.h>
// After windows.h, which it builds on.
#include <psapi.h>

#include <system_error>

#include "app/compile/command_quoting.h"
#include "app/platform/wide_text.h"
#include "bench/support/child.h"

namespace quillmarch::bench {

using platform::to_wide;
using platform::windows_error;

struct child::state {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    bool reaped = false;
    int status = 0;
};

namespace {

void close_handle(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

// Handles the child gets; closed here once it has them.
struct inherited {
    // In the order input, output, error. A handle that was never opened stays null, which
    // close_handle skips.
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    ~inherited() {
        for (HANDLE& handle : handles) close_handle(handle);
    }
};

HANDLE null_device(DWORD access) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw windows_error(GetLastError(), "NUL");
    return handle;
}

// A pipe whose child end is inherited and whose own end is not.
void make_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) throw windows_error(GetLastError(), "pipe");
    // CreatePipe made both ends inheritable, so the flag is taken off this process's end. A child
    // with a copy of its input's write end would never see that input end.
    SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

child::child(const child_options& options) : state_(std::make_unique<state>()) {
    // Closes the child's ends on return and on a throw alike. With the output's write end still
    // open here, ReadFile would never report the end of the pipe.
    inherited ends;
    if (options.input_pipe) make_pipe(ends.handles[0], state_->input, true);
    else ends.handles[0] = null_device(GENERIC_READ);
    if (options.output_pipe) make_pipe(state_->output, ends.handles[1], false);
    else ends.handles[1] = null_device(GENERIC_WRITE);
    // Standard error stays this process's own, as an inheritable copy.
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A process without a usable standard error gives the child the null device instead.
    if (!error || error == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &ends.handles[2], 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        ends.handles[2] = null_device(GENERIC_WRITE);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ends.handles[0];
    startup.hStdOutput = ends.handles[1];
    startup.hStdError = ends.handles[2];
    std::wstring command_line = to_wide(join_msvcrt_command_line(options.arguments));
    const std::wstring folder = to_wide(options.working_folder);
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    // The TRUE allows the inheriting that STARTF_USESTDHANDLES needs.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        // Taken before the handles are closed, since those calls may change the last error.
        const DWORD code = GetLastError();
        close_handle(state_->input);
        close_handle(state_->output);
        throw windows_error(code, "cannot start " + options.arguments[0]);
    }
    CloseHandle(started.hThread);
    // Held until the destructor, which also keeps Windows from giving the pid to another process
    // meanwhile.
    state_->process = started.hProcess;
    state_->pid = started.dwProcessId;
}

child::~child() {
    if (!state_) return;
    if (!state_->reaped) terminate();
    close_handle(state_->input);
    close_handle(state_->output);
    close_handle(state_->process);
}

long child::pid() const { return static_cast<long>(state_->pid); }

std::size_t child::read_output(char* buffer, std::size_t size) {
    if (!state_->output) return 0;
    DWORD got = 0;
    // ReadFile fails once the last write end is closed and the pipe is empty; this and other
    // failures count as the end.
    if (!ReadFile(state_->output, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
}

void child::close_input() { close_handle(state_->input); }

int child::terminate() {
    // TerminateProcess only begins the end, with 1 as the exit code; wait then blocks until it is
    // complete.
    if (!state_->reaped) TerminateProcess(state_->process, 1);
    return wait();
}

int child::wait() {
    if (!state_->reaped) {
        WaitForSingleObject(state_->process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(state_->process, &code);
        state_->reaped = true;
        state_->status = static_cast<int>(code);
    }
    return state_->status;
}

// cmd.exe takes the rest of its line as the command, as a user would type it.
std::vector<std::string> through_shell(const std::vector<std::string>& command) {
    // /d leaves out AutoRun commands, and /c ends cmd.exe after the command.
    std::vector<std::string> shell = {"cmd.exe", "/d", "/c"};
    shell.insert(shell.end(), command.begin(), command.end());
    return shell;
}

namespace {

long resident_kib_of(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    // From bytes to KiB: 10485760 gives 10240.
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

}  // namespace

long resident_kib() { return resident_kib_of(GetCurrentProcess()); }

long resident_kib(const child& process) {
    // The handle in child::state is private to child, so the process is opened again by its pid.
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(process.pid()));
    if (!handle) return 0;
    const long kib = resident_kib_of(handle);
    CloseHandle(handle);
    return kib;
}

}  // namespace quillmarch::bench
