#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/test_platform.h"

namespace quillmarch::testing {

std::string test_binary_folder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

std::string child_folder_name(const std::string& folder) {
    return std::filesystem::weakly_canonical(folder).string();
}

std::string file_not_found_text() { return std::strerror(ENOENT); }

std::intptr_t redirect_standard_stream(int stream, const std::string& file) {
    std::fflush(nullptr);
    int saved = dup(stream);
    int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(target, stream);
    close(target);
    return saved;
}

void restore_standard_stream(int stream, std::intptr_t saved) {
    std::fflush(nullptr);
    dup2(static_cast<int>(saved), stream);
    close(static_cast<int>(saved));
}

// The stand-in xdg-open on PATH is the opener already.
void use_desktop_opener(const std::string&) {}

void post_key_press(const std::string& window_id) {
    // A connection of its own, as another program's would be.
    static Display* const display = XOpenDisplay(nullptr);
    if (!display) return;
    const auto window = static_cast<Window>(std::stoul(window_id, nullptr, 0));
    // Tk drops keys while its application lacks the focus, and window tests
    // running beside this one move the focus too: give it to the window's
    // top level first, as a window manager does when the user clicks there.
    Window top_level = window, root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    while (XQueryTree(display, top_level, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top_level = parent;
    }
    XSetInputFocus(display, top_level, RevertToParent, CurrentTime);
    XKeyEvent key = {};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.keycode = XKeysymToKeycode(display, XK_a);
    key.same_screen = True;
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event;
        event.xkey = key;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

}  // namespace quillmarch::testing
