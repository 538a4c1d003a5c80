// Operations a worker hands to the UI thread: where in the event loop they
// run, and how often the idle work they cause (the redraw) gets to run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/gui_fixture.h"
#include "support/test_platform.h"

namespace quillmarch::testing {
namespace {

using namespace std::chrono_literals;

class ui_thread_test : public gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        // As in the program, the loop runs before any worker hands something
        // over: Tcl makes its event queue's lock the first time it serves it.
        tcl().call({"update"});
    }
};

TEST_F(ui_thread_test, an_operation_waits_while_only_window_events_are_served) {
    ui_thread ui;
    std::atomic<bool> ran{false};
    std::thread worker([&] { ui.run([&] { ran = true; }); });
    // Give the worker time to queue its operation.
    std::this_thread::sleep_for(100ms);

    // As Tk does in the middle of a redraw, waiting for the X server.
    for (int i = 0; i < 10; ++i) Tcl_ServiceEvent(TCL_WINDOW_EVENTS);
    EXPECT_FALSE(ran);

    EXPECT_TRUE(pump_until([&] { return ran.load(); }, 5s));
    worker.join();
}

// Counts the runs of idle work that an operation asks for, as inserting into
// the log pane asks for a redraw.
struct idle_counter {
    int runs = 0;
    bool pending = false;

    void ask() {
        if (pending) return;
        pending = true;
        Tcl_DoWhenIdle(run, this);
    }
    static void run(ClientData data) {
        auto* self = static_cast<idle_counter*>(data);
        self->pending = false;
        ++self->runs;
    }
};

TEST_F(ui_thread_test, idle_work_runs_about_once_a_frame_while_operations_keep_coming) {
    ui_thread ui;
    idle_counter idle;
    std::atomic<long> operations{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        const auto end = std::chrono::steady_clock::now() + 400ms;
        while (std::chrono::steady_clock::now() < end) {
            ui.run([&] { idle.ask(); });
            ++operations;
        }
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(serve_until([&] { return done.load(); }, 20s));
    worker.join();
    const auto served_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    // Held back between operations, never starved by them.
    EXPECT_GT(operations, 4 * idle.runs) << idle.runs << " idle runs for " << operations << " operations";
    EXPECT_LE(idle.runs, served_ms / 16 + 3);
    EXPECT_GE(idle.runs, 400 / 16 / 4);

    // The last operation's idle work is not held past its frame.
    const int runs_at_end = idle.runs;
    std::atomic<bool> last_done{false};
    std::thread last([&] {
        ui.run([&] { idle.ask(); });
        last_done = true;
    });
    EXPECT_TRUE(serve_until([&] { return last_done && idle.runs > runs_at_end; }, 200ms));
    last.join();
}

// Measures how late input is, so it runs alone (tests/CMakeLists.txt): on a
// machine shared with other window tests the figures are theirs too.
class ui_input_test : public ui_thread_test {};

TEST_F(ui_input_test, key_presses_are_served_between_the_operations_of_a_busy_worker) {
    using clock = std::chrono::steady_clock;
    const tk::interpreter& tk = tcl();
    tk.call({"text", ".probe_log"});
    tk.call({"entry", ".probe_entry"});
    tk.call({"pack", ".probe_log", ".probe_entry"});
    tk.call({"update"});
    tk.call({"focus", "-force", ".probe_entry"});
    tk.call({"update"});
    const std::string entry_window = tk.call_text({"winfo", "id", ".probe_entry"});

    std::mutex times_mutex;
    std::vector<clock::time_point> sent, handled;
    tk.create_command("probe_key", [&](const tk::command_arguments&) {
        std::lock_guard lock(times_mutex);
        handled.push_back(clock::now());
        return tk::text("");
    });
    tk.call({"bind", ".probe_entry", "<KeyPress>", "probe_key"});

    // A log flood: each operation inserts a line and brings it into view, and
    // takes as long as a slow system's text layout.
    ui_thread ui;
    std::atomic<bool> keys_done{false}, worker_done{false};
    std::thread worker([&] {
        for (long i = 0; !keys_done; ++i)
            ui.run([&] {
                tk.call({".probe_log", "insert", "end", "line " + std::to_string(i) + " of a busy log\n"});
                tk.call({".probe_log", "see", "end"});
                std::this_thread::sleep_for(4ms);
            });
        worker_done = true;
    });
    constexpr int presses = 150;
    std::thread typist([&] {
        for (int i = 0; i < presses; ++i) {
            {
                std::lock_guard lock(times_mutex);
                sent.push_back(clock::now());
            }
            post_key_press(entry_window);
            std::this_thread::sleep_for(10ms);
        }
        // Time for the last presses on a slow, busy machine; the flood goes on.
        std::this_thread::sleep_for(1s);
        keys_done = true;
    });
    EXPECT_TRUE(serve_until([&] { return worker_done.load(); }, 60s));
    typist.join();
    worker.join();

    std::lock_guard lock(times_mutex);
    ASSERT_EQ(handled.size(), static_cast<std::size_t>(presses)) << "presses served while the worker kept on";
    std::chrono::milliseconds worst{0};
    for (int i = 0; i < presses; ++i)
        worst = std::max(worst, std::chrono::duration_cast<std::chrono::milliseconds>(handled[i] - sent[i]));
    EXPECT_LT(worst, 700ms);
}

}  // namespace
}  // namespace quillmarch::testing
