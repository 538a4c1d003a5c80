#include <windows.h>

#include <set>
#include <thread>

#include "app/platform/wide_text.h"
#include "bench/support/window_watch.h"

namespace quillmarch::bench {

struct window_watch::state {
    std::set<HWND> old;  // windows of earlier runs
};

namespace {

struct look {
    const std::wstring* title;
    const std::set<HWND>* old;
    std::set<HWND>* all;
    bool seen = false;
};

// Reads the title without a message to the window's thread, which may be busy.
bool is_shown_top_level(HWND window, const std::wstring& title) {
    if (!IsWindowVisible(window) || GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return false;
    wchar_t text[512];
    const int length = InternalGetWindowText(window, text, 512);
    return title == std::wstring_view(text, static_cast<std::size_t>(length));
}

BOOL CALLBACK look_at(HWND window, LPARAM data) {
    auto* l = reinterpret_cast<look*>(data);
    if (l->all) {
        l->all->insert(window);
        return TRUE;
    }
    if (!l->old->contains(window) && is_shown_top_level(window, *l->title)) {
        l->seen = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

window_watch::window_watch() : state_(std::make_unique<state>()) {}

window_watch::~window_watch() = default;

void window_watch::forget() {
    state_->old.clear();
    look l{nullptr, nullptr, &state_->old};
    EnumWindows(look_at, reinterpret_cast<LPARAM>(&l));
}

// Wine delivers no show events of other processes' windows to a hook, so the
// top-level windows are looked over every millisecond.
bool window_watch::wait_for_mapped(const std::string& title, steady::time_point deadline) {
    const std::wstring wanted = platform::to_wide(title);
    for (;;) {
        look l{&wanted, &state_->old, nullptr};
        EnumWindows(look_at, reinterpret_cast<LPARAM>(&l));
        if (l.seen) return true;
        if (steady::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace quillmarch::bench
