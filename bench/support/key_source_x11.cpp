/*
 * Sends presses of "a" to one window over an X connection of its own. The constructor opens the
 * display and looks up the keycode once; press fills one event and sends it twice, as press and as
 * release.
 */
#include "bench/support/key_source.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace quillmarch::bench {

struct key_source::state {
    Display* display = nullptr;
    Window window = 0;
    unsigned keycode = 0;
};

key_source::key_source(const std::string& window) : state_(std::make_unique<state>()) {
    state_->display = XOpenDisplay(nullptr);
    if (!state_->display) throw std::runtime_error("no X display");
    // Base 0 goes by the prefix, so 0x1a and 26 name the same window.
    state_->window = static_cast<Window>(std::stoul(window, nullptr, 0));
    state_->keycode = XKeysymToKeycode(state_->display, XK_a);
}

key_source::~key_source() { XCloseDisplay(state_->display); }

void key_source::press() {
    Display* display = state_->display;
    XKeyEvent key = {};
    key.display = display;
    key.window = state_->window;
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.x = key.y = key.x_root = key.y_root = 1;
    key.state = 0;
    key.keycode = state_->keycode;
    key.same_screen = True;
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event;
        event.xkey = key;
        XSendEvent(display, state_->window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    // XSendEvent only puts its request in Xlib's buffer; without the flush the events could wait
    // there after press returns.
    XFlush(display);
}

}  // namespace quillmarch::bench
