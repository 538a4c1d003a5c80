#include "bench/support/window_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace quillmarch::bench {

struct window_watch::state {
    Display* display = nullptr;
    Window root = 0;
};

namespace {

// Windows of other clients may vanish while they are looked at.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    bool match = XFetchName(display, window, &name) && name && title == name;
    if (name) XFree(name);
    return match;
}

}  // namespace

window_watch::window_watch() : state_(std::make_unique<state>()) {
    state_->display = XOpenDisplay(nullptr);
    if (!state_->display) throw std::runtime_error("no X display");
    XSetErrorHandler(ignore_errors);
    state_->root = DefaultRootWindow(state_->display);
    // Without a window manager a top-level is a child of the root; with one,
    // it is reparented, so each new top-level is also watched by itself.
    XSelectInput(state_->display, state_->root, SubstructureNotifyMask);
    XSync(state_->display, False);
}

window_watch::~window_watch() { XCloseDisplay(state_->display); }

void window_watch::forget() { XSync(state_->display, True); }

bool window_watch::wait_for_mapped(const std::string& title, steady::time_point deadline) {
    Display* display = state_->display;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == state_->root)
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            else if (event.type == MapNotify && has_title(display, event.xmap.window, title))
                return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
        if (left <= 0) return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

}  // namespace quillmarch::bench
