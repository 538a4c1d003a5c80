// Synthetic key presses into a window of another process, as a user's would
// arrive: through the window system, not through the toolkit's own queue.
#pragma once

#include <memory>
#include <string>

namespace quillmarch::bench {

class key_source {
public:
    // `window` as the toolkit names it (`winfo id`).
    explicit key_source(const std::string& window);
    ~key_source();
    key_source(const key_source&) = delete;
    key_source& operator=(const key_source&) = delete;

    // One press and release of the key "a", sent off before returning.
    void press();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quillmarch::bench
