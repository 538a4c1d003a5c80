// A small X client for the process tests: finds the main window of one
// program process among all windows on the display, clicks a widget in it
// and asks it to close as a window manager would.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace quillmarch::testing {

using x_window_id = unsigned long;

class x_client {
public:
    // Connects to $DISPLAY; throws when there is none.
    x_client();
    ~x_client();
    x_client(const x_client&) = delete;
    x_client& operator=(const x_client&) = delete;

    // The viewable top-level window titled "Quillmarch (v4.3)" whose X
    // connection belongs to the process pid. Tests run side by side on one
    // display, and Tk sets no _NET_WM_PID, so the owner is asked of the
    // server (X-Resource extension; a local connection is needed).
    std::optional<x_window_id> find_main_window(pid_t pid);

    // Every viewable top-level window of the process pid, whatever its
    // title: the main window and the dialogs it shows.
    std::vector<x_window_id> top_level_windows(pid_t pid);

    // The shown child windows of a window, with their place in it. A Tk
    // widget is one X window; the top-level holds one child, the window ".".
    struct child_window {
        x_window_id id;
        int x, y, width, height;
    };
    std::vector<child_window> children(x_window_id window);

    // A left click (pointer enters, button 1 goes down and up) sent straight
    // to the widget's window. Sent events need no free screen area, so
    // windows of other tests on top do not matter.
    void click(x_window_id widget);

    // The WM_DELETE_WINDOW message of the window manager protocol.
    void request_close(x_window_id top_level);

private:
    std::optional<pid_t> owner_pid(x_window_id window);

    Display* display_;
    int resource_opcode_ = -1;
};

}  // namespace quillmarch::testing
