// Sees a top-level window with a given title appear on the screen.
#pragma once

#include <memory>
#include <string>

#include "bench/support/figures.h"

namespace quillmarch::bench {

class window_watch {
public:
    // Starts watching at once, so a window mapped from now on is not missed.
    window_watch();
    ~window_watch();
    window_watch(const window_watch&) = delete;
    window_watch& operator=(const window_watch&) = delete;

    // Drops what was seen so far (windows of earlier runs).
    void forget();
    // Waits until a window titled `title` is mapped; false at the deadline.
    bool wait_for_mapped(const std::string& title, steady::time_point deadline);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quillmarch::bench
