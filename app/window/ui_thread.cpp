#include "app/window/ui_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quillmarch {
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

// Redrawing is Tk's idle work, done whenever the event loop finds nothing
// queued. A worker handing over line after line leaves the queue empty
// between two of them, so the log pane would be redrawn after nearly every
// line: most of the UI thread's time, for frames no one can see. While
// operations keep coming, this event source holds the idle work back until
// a frame's time has passed since it last ran, then runs all of it at once.
// Each operation still completes before its worker goes on; only the drawing
// of the result waits, for at most one frame. Input events are never held.
class frame_pacing {
public:
    static constexpr auto frame = std::chrono::milliseconds(16);

    // On the UI thread, after each worker operation.
    static void operation_done() {
        frame_pacing& pacing = current();
        if (!pacing.holding_) {
            pacing.holding_ = true;
            pacing.release_at_ = pacing.last_release_ + frame;
        }
    }

private:
    using clock = std::chrono::steady_clock;

    static frame_pacing& current() {
        thread_local frame_pacing pacing;
        return pacing;
    }

    frame_pacing() { Tcl_CreateEventSource(set_up, check, this); }

    // Only a loop that would block and then run idle work is held: a loop
    // polling with TCL_DONT_WAIT (as `update` does) asks for the idle work now.
    static bool holds_idle_work(int flags) {
        return (flags & TCL_IDLE_EVENTS) && !(flags & TCL_DONT_WAIT);
    }

    static void set_up(ClientData data, int flags) {
        auto* pacing = static_cast<frame_pacing*>(data);
        if (!pacing->holding_ || !holds_idle_work(flags)) return;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(pacing->release_at_ - clock::now());
        const long long micros = left.count() > 0 ? left.count() : 0;
        Tcl_Time block{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
        Tcl_SetMaxBlockTime(&block);
    }

    static void check(ClientData data, int flags) {
        auto* pacing = static_cast<frame_pacing*>(data);
        if (!pacing->holding_) return;
        if (clock::now() >= pacing->release_at_) {
            pacing->holding_ = false;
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
        frame_pacing& pacing = current();
        pacing.last_release_ = clock::now();
        while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
        }
        return 1;
    }

    bool holding_ = false;
    clock::time_point release_at_{};
    clock::time_point last_release_{};
};

int run_handoff(Tcl_Event* event, int flags) {
    // Tk serves window events alone in the middle of its own work (a text
    // widget waits so for the X server while it scrolls); an operation run
    // there would change a widget in the middle of its redraw.
    if (flags != 0 && !(flags & TCL_FILE_EVENTS)) return 0;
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
    frame_pacing::operation_done();
    return 1;
}

}  // namespace

ui_thread::ui_thread() : thread_id_(Tcl_GetCurrentThread()) {}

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
    // Queuing an event (not only an alert) is what reliably wakes the loop.
    Tcl_ThreadQueueEvent(thread_id_, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(thread_id_);

    const auto awake_until = std::chrono::steady_clock::now() + awake_wait_limit;
    while (!work->finished.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < awake_until)
        std::this_thread::yield();
    std::unique_lock lock(work->mutex);
    work->finished_signal.wait(lock, [&] { return work->finished.load(std::memory_order_acquire); });
    if (work->error) std::rethrow_exception(work->error);
}

}  // namespace quillmarch
