#include "app/window/ui_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/platform/window_messages.h"

namespace quillmarch {

// How the UI thread's event loop takes the operations workers hand it. An
// event source of its own, so it works under any loop that serves Tcl's
// events (Tk's main loop, a modal dialog's, `vwait`). It sees to three things:
//
// - Input first. At most one operation runs per pass through the event
//   sources, and none while window messages wait to be read (Tcl's Windows
//   notifier reads one per pass), so the window's input is served between any
//   two operations, however fast a worker hands them over. Without this a
//   steady stream of log lines kept key presses waiting for seconds on
//   Windows: its notifier serves every queued event in one go when woken.
// - No needless wake-ups. A worker alerts the UI thread only when that thread
//   may be about to sleep; a busy UI thread finds the next operation by
//   polling. (On Windows each alert is a window message, served one per wait.)
// - Frame-paced redraws. Redrawing is Tk's idle work, done whenever the loop
//   finds nothing queued, which between two log lines is nearly always: the
//   pane would be redrawn for every line, most of the UI thread's time for
//   frames no one sees. While operations keep coming, idle work is held back
//   until a frame's time has passed since it last ran, then all of it runs.
//   Each operation still completes before its worker goes on; only the drawing
//   of its result waits, for at most one frame.
class event_loop_state {
public:
    static constexpr auto frame = std::chrono::milliseconds(16);
    static constexpr auto longest_deferral = std::chrono::milliseconds(100);

    // On the UI thread: the state of that thread, made with its event source.
    static const std::shared_ptr<event_loop_state>& current() {
        thread_local std::shared_ptr<event_loop_state> state = [] {
            auto made = std::make_shared<event_loop_state>();
            Tcl_CreateEventSource(set_up, check, made.get());
            return made;
        }();
        return state;
    }

    // On a worker, before and after queuing an operation's event: whether to
    // alert the UI thread. Paired with set_up's store and load, in this order
    // (sequentially consistent): either the UI thread sees the operation
    // waiting and does not block, or the worker sees it may block and alerts it.
    bool operation_queued() {
        waiting_.fetch_add(1);
        return may_block_.load();
    }

    // On the UI thread, when an operation's event comes up: whether it may run now.
    bool admit(int flags) {
        // Tk serves window events alone in the middle of its own work (a text
        // widget waits so for the X server while it scrolls); an operation
        // run there would change a widget in the middle of its redraw.
        if (!(flags & TCL_FILE_EVENTS)) return false;
        if (served_since_check_) return false;
        if (platform::window_messages_waiting()) {
            // A queue that never empties must not stop the workers for good.
            const auto now = clock::now();
            if (!deferred_since_) deferred_since_ = now;
            if (now - *deferred_since_ < longest_deferral) return false;
        }
        deferred_since_.reset();
        served_since_check_ = true;
        waiting_.fetch_sub(1);
        return true;
    }

    // On the UI thread, after an operation ran.
    void operation_done() {
        if (!holding_) {
            holding_ = true;
            release_at_ = last_release_ + frame;
        }
    }

private:
    using clock = std::chrono::steady_clock;

    // Only a loop that would block and then run idle work is held: a loop
    // polling with TCL_DONT_WAIT (as `update` does) asks for the idle work now.
    static bool holds_idle_work(int flags) { return (flags & TCL_IDLE_EVENTS) && !(flags & TCL_DONT_WAIT); }

    static void set_up(ClientData data, int flags) {
        auto* state = static_cast<event_loop_state*>(data);
        if (flags & TCL_FILE_EVENTS) {
            state->may_block_.store(true);
            if (state->waiting_.load() > 0) {
                Tcl_Time now{0, 0};
                Tcl_SetMaxBlockTime(&now);
            }
        }
        if (state->holding_ && holds_idle_work(flags)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(state->release_at_ - clock::now()).count();
            const long long micros = left > 0 ? left : 0;
            Tcl_Time block{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
            Tcl_SetMaxBlockTime(&block);
        }
    }

    static void check(ClientData data, int flags) {
        auto* state = static_cast<event_loop_state*>(data);
        state->may_block_.store(false);
        state->served_since_check_ = false;
        if (!state->holding_) return;
        if (clock::now() >= state->release_at_) {
            state->holding_ = false;
            // At the head, so a queue that never runs dry cannot starve it.
            queue_event(release, TCL_QUEUE_HEAD);
        } else if (holds_idle_work(flags)) {
            // Something serviced ends this round of the loop before its idle work.
            queue_event(hold, TCL_QUEUE_TAIL);
        }
    }

    static void queue_event(Tcl_EventProc* proc, Tcl_QueuePosition position) {
        auto* event = static_cast<Tcl_Event*>(static_cast<void*>(Tcl_Alloc(sizeof(Tcl_Event))));
        event->proc = proc;
        event->nextPtr = nullptr;
        Tcl_QueueEvent(event, position);
    }

    static int hold(Tcl_Event*, int) { return 1; }

    static int release(Tcl_Event*, int) {
        current()->last_release_ = clock::now();
        while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
        }
        return 1;
    }

    // Shared with workers.
    std::atomic<long> waiting_{0};      // operations queued and not yet run
    std::atomic<bool> may_block_{false};  // between set-up and check of a pass
    // The UI thread's own.
    bool served_since_check_ = false;
    std::optional<clock::time_point> deferred_since_;  // operations held for window messages
    bool holding_ = false;
    clock::time_point release_at_{};
    clock::time_point last_release_{};
};

namespace {

struct handoff {
    const std::function<void()>* operation;
    std::exception_ptr error;  // written before `finished`
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable finished_signal;
};

// Most operations take well under a millisecond. A worker that stays awake
// that long sees them finish without going to sleep and being woken, which
// on a busy log costs the UI thread as much as the operation itself.
constexpr auto awake_wait_limit = std::chrono::milliseconds(1);

// A Tcl event carrying one operation; Tcl frees the event after it ran.
struct handoff_event {
    Tcl_Event header;
    std::shared_ptr<handoff> work;
};

int run_handoff(Tcl_Event* event, int flags) {
    event_loop_state& loop = *event_loop_state::current();
    if (!loop.admit(flags)) return 0;
    auto* carrier = reinterpret_cast<handoff_event*>(event);
    std::shared_ptr<handoff> work = std::move(carrier->work);
    carrier->work.~shared_ptr<handoff>();
    try {
        (*work->operation)();
    } catch (...) {
        work->error = std::current_exception();
    }
    {
        std::lock_guard lock(work->mutex);
        work->finished.store(true, std::memory_order_release);
    }
    work->finished_signal.notify_one();
    loop.operation_done();
    return 1;
}

}  // namespace

ui_thread::ui_thread() : thread_id_(Tcl_GetCurrentThread()), loop_(event_loop_state::current()) {}

bool ui_thread::is_current() const { return Tcl_GetCurrentThread() == thread_id_; }

void ui_thread::run_erased(const std::function<void()>& operation) {
    if (is_current()) {
        operation();
        return;
    }
    auto work = std::make_shared<handoff>();
    work->operation = &operation;

    auto* event = static_cast<handoff_event*>(static_cast<void*>(Tcl_Alloc(sizeof(handoff_event))));
    event->header.proc = run_handoff;
    event->header.nextPtr = nullptr;
    new (&event->work) std::shared_ptr<handoff>(work);
    const bool alert = loop_->operation_queued();
    Tcl_ThreadQueueEvent(thread_id_, &event->header, TCL_QUEUE_TAIL);
    if (alert) Tcl_ThreadAlert(thread_id_);

    const auto awake_until = std::chrono::steady_clock::now() + awake_wait_limit;
    while (!work->finished.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < awake_until)
        std::this_thread::yield();
    std::unique_lock lock(work->mutex);
    work->finished_signal.wait(lock, [&] { return work->finished.load(std::memory_order_acquire); });
    if (work->error) std::rethrow_exception(work->error);
}

}  // namespace quillmarch
