#include <windows.h>

#include <cstdint>
#include <stdexcept>

#include "bench/support/key_source.h"

namespace quillmarch::bench {

struct key_source::state {
    HWND window = nullptr;
    LPARAM down = 0;
    LPARAM up = 0;
};

key_source::key_source(const std::string& window) : state_(std::make_unique<state>()) {
    state_->window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(window, nullptr, 0)));
    if (!IsWindow(state_->window)) throw std::runtime_error("no window " + window);
    // A keyboard's message: repeat count 1, the scan code; a release also has
    // the key's previous state and the transition bit.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW('A', MAPVK_VK_TO_VSC)) << 16;
    state_->down = 1 | scan;
    state_->up = 1 | scan | (LPARAM{1} << 30) | (LPARAM{1} << 31);
}

key_source::~key_source() = default;

// Posted into the window's queue, as the system queues a key; the receiving
// thread's own TranslateMessage makes the character from it.
void key_source::press() {
    PostMessageW(state_->window, WM_KEYDOWN, 'A', state_->down);
    PostMessageW(state_->window, WM_KEYUP, 'A', state_->up);
}

}  // namespace quillmarch::bench
