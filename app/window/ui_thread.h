// Hands window operations from a worker thread to the UI thread, which alone
// touches Tcl, and lets the worker wait until each has completed.
#pragma once

#include <tcl.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillmarch {

class ui_thread {
public:
    // Made on the UI thread: that thread is the one operations go to.
    ui_thread();

    // Runs the operation on the UI thread and returns its result; an
    // exception it throws is thrown again here. On the UI thread itself the
    // operation simply runs. Never times out: the UI thread always comes
    // back to its event loop, and when the program ends a waiting worker
    // ends with it.
    template <class Operation>
    auto run(Operation&& operation) -> std::invoke_result_t<Operation&> {
        using result_type = std::invoke_result_t<Operation&>;
        if constexpr (std::is_void_v<result_type>) {
            run_erased([&] { operation(); });
        } else {
            std::optional<result_type> result;
            run_erased([&] { result.emplace(operation()); });
            return std::move(*result);
        }
    }

    bool is_current() const;

private:
    void run_erased(const std::function<void()>& operation);

    Tcl_ThreadId thread_id_;
    // The UI thread's side of every handoff to it, shared by all its ui_thread objects.
    std::shared_ptr<class event_loop_state> loop_;
};

// Made first on a worker thread that hands operations over, so it is the last
// thing the thread ends. Tcl gives each thread that queues an event memory of
// its own, which it takes back only when the thread is done with Tcl; without
// this every compile job would keep a little for the rest of the program.
class worker_thread_scope {
public:
    worker_thread_scope() = default;
    ~worker_thread_scope() { Tcl_FinalizeThread(); }
    worker_thread_scope(const worker_thread_scope&) = delete;
    worker_thread_scope& operator=(const worker_thread_scope&) = delete;
};

}  // namespace quillmarch
