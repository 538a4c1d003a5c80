#include <windows.h>

#include <cstdint>
#include <stdexcept>

#include "bench/support/key_source.h"
#include "support/test_platform.h"

namespace quillmarch::bench {

struct key_source::state {
    std::string window;
};

key_source::key_source(const std::string& window) : state_(std::make_unique<state>()) {
    const auto handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(window, nullptr, 0)));
    if (!IsWindow(handle)) throw std::runtime_error("no window " + window);
    state_->window = window;
}

key_source::~key_source() = default;

// Posted into the window's queue, as the system queues a key; the receiving
// thread's own TranslateMessage makes the character from it.
void key_source::press() { testing::post_key_press(state_->window); }

}  // namespace quillmarch::bench
