#include "support/gui_fixture.h"

#include <tk.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/startup.h"

namespace quillmarch::testing {

std::vector<std::string> tcl_list(const tk::interpreter& tcl, const std::string& text) {
    tk::obj list = tk::text(text);
    int count = 0;
    Tcl_Obj** elements = nullptr;
    // The elements belong to the list object, so it must stay alive until the loop below has
    // copied them.
    if (Tcl_ListObjGetElements(tcl.get(), list.get(), &count, &elements) != TCL_OK)
        throw std::runtime_error("not a Tcl list: " + text);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(tk::to_utf8(elements[i]));
    return items;
}

void gui_test::SetUp() {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    standins_ = std::make_unique<standins>();
    saved_cwd_ = utf8_path(std::filesystem::current_path());
    tcl_ = std::make_unique<tk::interpreter>(create_toolkit());
    install_dialog_standins();
}

void gui_test::TearDown() {
    // GoogleTest runs TearDown after a skipped SetUp too, and then there is no interpreter.
    if (!tcl_) return;
    // Lets workers that are still handing over operations finish against a live window.
    pump_for(std::chrono::milliseconds(50));
    try {
        // A test may have destroyed the window already; the error must not keep the working folder
        // from being restored.
        tcl().call({"destroy", "."});
    } catch (const std::exception&) {
    }
    std::filesystem::current_path(fs_path(saved_cwd_));
}

Quillmarch& gui_test::open_window() {
    // Never destroyed: worker threads may outlive the test's checks.
    auto* window = new Quillmarch(tk_root{*tcl_});
    pump_for(std::chrono::milliseconds(10));
    return *window;
}

bool gui_test::pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout. The 2 ms sleep comes only when no event was waiting.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool gui_test::serve_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // A short timer keeps the blocking wait from sleeping past the condition.
    struct wake_up {
        Tcl_TimerToken token = nullptr;
        static void fire(ClientData data) {
            auto* self = static_cast<wake_up*>(data);
            // A Tcl timer fires once, so it re-arms itself and stores the new token for the
            // deletion at the end of serve_until.
            self->token = Tcl_CreateTimerHandler(5, fire, self);
        }
    } timer;
    timer.token = Tcl_CreateTimerHandler(5, wake_up::fire, &timer);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = true;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            held = false;
            break;
        }
        // Blocks until an event arrives; the timer bounds that to about 5 ms, so the deadline is
        // also checked while nothing else happens.
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
    }
    // The pending timer points at a local variable and must not outlive this call.
    Tcl_DeleteTimerHandler(timer.token);
    return held;
}

void gui_test::pump_for(std::chrono::milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    // For 50 ms the condition turns true just after 50 ms, well before the 100 ms limit, so the
    // result needs no check.
    pump_until([&] { return std::chrono::steady_clock::now() > deadline; }, duration * 2);
}

std::string gui_test::log_text() const {
    return tcl().call_text({".log.text", "get", "1.0", "end-1c"});
}

std::vector<std::string> gui_test::log_lines() const {
    std::string text = log_text();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Blank lines are kept, but a final newline adds no extra item: "a\n\nb\n" gives "a", "" and
    // "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string gui_test::cget(const std::string& widget, const std::string& option) const {
    return tcl().call_text({widget, "cget", option});
}

std::string gui_test::entry_text(const tk_widget& entry) const { return tcl().call_text({entry.path, "get"}); }

void gui_test::set_entry_text(const tk_widget& entry, const std::string& value) const {
    // Tk ignores both edits on a disabled or read-only entry, which then keeps its old text.
    tcl().call({entry.path, "delete", 0, "end"});
    tcl().call({entry.path, "insert", 0, value});
}

// Tk's invoke does nothing on a disabled button.
void gui_test::press(const std::string& widget) const { tcl().call({widget, "invoke"}); }

bool gui_test::wait_for_job_end(Quillmarch& window) {
    // Also true before a job has begun, so call this after the press that starts one.
    return pump_until([&] { return !window.is_compiling && cget(".run", "-state") == "normal"; });
}

bool gui_test::serve_until_job_end(Quillmarch& window, std::chrono::milliseconds timeout) {
    return serve_until([&] { return !window.is_compiling && cget(".run", "-state") == "normal"; }, timeout);
}

void gui_test::install_dialog_standins() {
    tcl().create_command("tk_messageBox", [this](const tk::command_arguments& arguments) {
        message_box box;
        for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
            std::string option = tk::to_utf8(arguments[i]);
            std::string value = tk::to_utf8(arguments[i + 1]);
            if (option == "-icon") box.icon = value;
            else if (option == "-type") box.type = value;
            else if (option == "-title") box.title = value;
            else if (option == "-message") box.message = value;
            else if (option == "-parent") box.parent = value;
        }
        // Recorded before the callback runs, so the callback finds its own box last in
        // message_boxes.
        message_boxes.push_back(box);
        if (on_message_box) on_message_box(box);
        return tk::text("ok");
    });
    tcl().create_command("tk_getOpenFile", [this](const tk::command_arguments& arguments) {
        std::vector<std::string> call;
        for (Tcl_Obj* argument : arguments) call.push_back(tk::to_utf8(argument));
        open_file_calls.push_back(call);
        std::string answer;
        // Each call uses up one queued answer; with none left the reply stays empty, as from a
        // cancelled dialog.
        if (!open_file_answers.empty()) {
            answer = open_file_answers.front();
            open_file_answers.pop_front();
        }
        return tk::text(answer);
    });
}

}  // namespace quillmarch::testing
