#include "app/window/ui_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace quillmarch {
namespace {

struct handoff {
    const std::function<void()>* operation;
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable finished_signal;
    bool finished = false;
};

// A Tcl event carrying one operation; Tcl frees the event after it ran.
struct handoff_event {
    Tcl_Event header;
    std::shared_ptr<handoff> work;
};

int run_handoff(Tcl_Event* event, int) {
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
        work->finished = true;
    }
    work->finished_signal.notify_one();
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

    std::unique_lock lock(work->mutex);
    work->finished_signal.wait(lock, [&] { return work->finished; });
    if (work->error) std::rethrow_exception(work->error);
}

}  // namespace quillmarch
