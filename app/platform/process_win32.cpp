/*
 * Starts a child with CreateProcessW, passing it an explicit list of handles, and reads its output
 * and exit code through handles that the state owns. The constructor prepares the standard
 * handles, the attribute list, the command line and the environment, then starts the child. Its
 * local holders close this process's copies on the way out, including the pipe's write end,
 * without which read_output could not see the end of the output. Captured output should be drained
 * before wait, since a child blocked on a full pipe does not exit.
 */
#include "app/platform/process.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/compile/command_quoting.h"
#include "app/platform/wide_text.h"

namespace quillmarch::platform {
namespace {

// Owns one handle.
struct handle_holder {
    HANDLE value = nullptr;
    handle_holder() = default;
    explicit handle_holder(HANDLE h) : value(h) {}
    handle_holder(const handle_holder&) = delete;
    handle_holder& operator=(const handle_holder&) = delete;
    ~handle_holder() { reset(); }
    void reset(HANDLE h = nullptr) {
        // Windows calls report failure with either null or INVALID_HANDLE_VALUE, so both count as
        // nothing to close.
        if (value && value != INVALID_HANDLE_VALUE) CloseHandle(value);
        value = h;
    }
    HANDLE release() {
        HANDLE h = value;
        value = nullptr;
        return h;
    }
};

// The TRUE in the attributes makes the handle inheritable. A failed open gives
// INVALID_HANDLE_VALUE, which the constructor later drops from its list.
HANDLE inheritable_null_device(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL:", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// An inheritable duplicate of one of the program's standard handles, or the
// null device when the program has none.
HANDLE inheritable_standard_handle(DWORD which) {
    HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return inheritable_null_device(GENERIC_WRITE);
}

// The pairs A=1 and B=2 become "A=1", zero, "B=2", zero, and a final zero that ends the block. An
// empty list still yields two zeros.
std::wstring environment_block(const environment& env) {
    std::wstring block;
    for (const auto& [name, value] : env) {
        block += to_wide(name);
        block += L'=';
        block += to_wide(value);
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

}  // namespace

struct child_process::state {
    handle_holder process;
    handle_holder output;
    bool finished = false;
    int status = 0;
};

child_process::child_process(const child_request& request) : state_(std::make_unique<state>()) {
    const std::string program = request.arguments.empty() ? std::string() : request.arguments[0];
    if (request.arguments.empty()) throw windows_error(ERROR_FILE_NOT_FOUND, "cannot start ''");

    // Only the handles meant for this child are inheritable, and the list
    // below hands it exactly those: a child started at the same time by
    // another thread never holds this one's pipe.
    handle_holder child_input(inheritable_null_device(GENERIC_READ));
    handle_holder child_output_handle;
    handle_holder child_error_handle;
    switch (request.output) {
    case child_output::inherit:
        child_output_handle.reset(inheritable_standard_handle(STD_OUTPUT_HANDLE));
        child_error_handle.reset(inheritable_standard_handle(STD_ERROR_HANDLE));
        break;
    case child_output::discard:
        child_output_handle.reset(inheritable_null_device(GENERIC_WRITE));
        child_error_handle.reset(inheritable_null_device(GENERIC_WRITE));
        break;
    case child_output::capture:
    case child_output::capture_merged: {
        HANDLE read_end = nullptr, write_end = nullptr;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read_end, &write_end, &inherit, 0))
            throw windows_error(GetLastError(), "cannot start '" + program + "'");
        // CreatePipe made both ends inheritable, but the read end belongs to this process alone.
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        // Both ends go straight into holders, so a later throw closes them.
        state_->output.reset(read_end);
        child_output_handle.reset(write_end);
        if (request.output == child_output::capture)
            child_error_handle.reset(inheritable_standard_handle(STD_ERROR_HANDLE));
        break;
    }
    }

    std::vector<HANDLE> inherited{child_input.value, child_output_handle.value};
    // With merged output no separate error handle was made, so both streams share the pipe's write
    // end, and that handle enters the list once.
    HANDLE error_handle = child_error_handle.value ? child_error_handle.value : child_output_handle.value;
    if (error_handle != child_output_handle.value) inherited.push_back(error_handle);
    inherited.erase(std::remove_if(inherited.begin(), inherited.end(),
                                   [](HANDLE h) { return !h || h == INVALID_HANDLE_VALUE; }),
                    inherited.end());

    SIZE_T attribute_size = 0;
    // This first call is expected to fail; it serves to report how many bytes a list with one
    // attribute takes.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<char> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size))
        throw windows_error(GetLastError(), "cannot start '" + program + "'");
    // The attribute list stores a pointer to the handles and not a copy, so the inherited vector
    // must stay alive and unchanged until the process has been created.
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                              inherited.size() * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input.value;
    startup.StartupInfo.hStdOutput = child_output_handle.value;
    startup.StartupInfo.hStdError = error_handle;
    startup.lpAttributeList = attributes;

    // CreateProcessW takes one string, not an argument array, and may write into it, so it needs a
    // modifiable buffer.
    std::wstring command_line = to_wide(join_msvcrt_command_line(request.arguments));
    std::wstring folder = to_wide(request.working_folder);
    std::wstring env_block = request.env ? environment_block(*request.env) : std::wstring();

    PROCESS_INFORMATION started{};
    // With no application name given, the system takes the program from the start of the command
    // line and searches for it. Inheritance must be on for the handle list to work, and the
    // Unicode flag must match the wide environment block.
    BOOL ok = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, !inherited.empty(),
                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                             request.env ? env_block.data() : nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
    // Read before the clean-up below, which could overwrite the last error.
    DWORD error = ok ? 0 : GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!ok) throw windows_error(error, "cannot start '" + program + "'");
    CloseHandle(started.hThread);
    // The process handle is kept for wait(); the thread handle has no further use here.
    state_->process.reset(started.hProcess);
}

child_process::~child_process() = default;
child_process::child_process(child_process&&) noexcept = default;
child_process& child_process::operator=(child_process&&) noexcept = default;

std::size_t child_process::read_output(char* buffer, std::size_t size) {
    // Null means that the output was not captured.
    if (!state_->output.value) return 0;
    DWORD got = 0;
    if (ReadFile(state_->output.value, buffer, static_cast<DWORD>(size), &got, nullptr)) return got;
    DWORD error = GetLastError();
    // The pipe is broken once every write handle is closed and the buffered bytes are consumed,
    // which is the normal end of the output.
    if (error == ERROR_BROKEN_PIPE) return 0;
    throw windows_error(error, "cannot read the child's output");
}

int child_process::wait() {
    if (!state_->finished) {
        if (WaitForSingleObject(state_->process.value, INFINITE) == WAIT_FAILED)
            throw windows_error(GetLastError(), "cannot wait for the child");
        DWORD code = 0;
        GetExitCodeProcess(state_->process.value, &code);
        // The code is an unsigned 32-bit number, so large values turn negative: 0xC0000005, an
        // access violation, becomes -1073741819.
        state_->status = static_cast<int>(code);
        state_->finished = true;
    }
    return state_->status;
}

void child_process::detach() {
    // Closing the handle is enough, as Windows leaves no zombies. Marking the child finished makes
    // a later wait() return 0 instead of waiting on a null handle.
    state_->process.reset();
    state_->finished = true;
}

}  // namespace quillmarch::platform
