/*
 * Finds and drives windows of another process over an X connection of its own. A search walks the
 * children of the root window and compares map state and owner, and for the main window the title
 * as well; the owner's pid comes from a hand-built X-Resource request. Input and close requests
 * are synthetic events, followed by XSync so that the server has them before the call returns.
 */
#include "x_window.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Xlibint.h defines min and max; it comes after the standard headers.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XResproto.h>
#undef min
#undef max

namespace quillmarch::testing {
namespace {

// Windows come and go while the tests look at them; a vanished window is
// just not found.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// A failed query and a window without children both give an empty list. The array belongs to Xlib,
// so it is copied and then freed.
std::vector<Window> children_of(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped one
// does not count.
bool is_viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::string title_of(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

x_client::x_client() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("cannot open the X display");
    // The handler applies to the whole process and replaces Xlib's default, which would end the
    // test on the first request for a vanished window.
    XSetErrorHandler(ignore_errors);
    int first_event = 0, first_error = 0;
    // With -1 owner_pid() returns nothing, so both searches by pid find no window.
    if (!XQueryExtension(display_, XRES_NAME, &resource_opcode_, &first_event, &first_error))
        resource_opcode_ = -1;
}

x_client::~x_client() { XCloseDisplay(display_); }

// XResQueryClientIds with the local-client-PID mask, written out because
// only the protocol headers are installed, not libXRes.
std::optional<pid_t> x_client::owner_pid(x_window_id window) {
    if (resource_opcode_ < 0) return std::nullopt;
    xXResClientIdSpec wanted{static_cast<CARD32>(window), X_XResLocalClientPIDMask};
    xXResQueryClientIdsReply reply;
    std::vector<char> body;
    // The Xlibint macros below expect a variable named dpy.
    Display* dpy = display_;
    LockDisplay(dpy);
    xXResQueryClientIdsReq* request;
    GetReqExtra(XResQueryClientIds, sz_xXResClientIdSpec, request);
    // GetReqExtra fills in the request type from the name it is given; an extension request needs
    // the opcode the server assigned here, with its own request number in XResReqType.
    request->reqType = static_cast<CARD8>(resource_opcode_);
    request->XResReqType = X_XResQueryClientIds;
    request->numSpecs = 1;
    std::memcpy(request + 1, &wanted, sz_xXResClientIdSpec);
    // Reads only the fixed part of the reply. The rest must be taken off the connection in full,
    // or the next reply would be read from the wrong place.
    bool answered = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xFalse);
    if (answered && reply.length > 0) {
        // The length counts units of 4 bytes: one pid answer has length 4, that is 16 bytes, a
        // 12-byte header and the 4-byte pid.
        body.resize(static_cast<std::size_t>(reply.length) * 4);
        _XRead(dpy, body.data(), static_cast<long>(body.size()));
    }
    UnlockDisplay(dpy);
    SyncHandle();
    if (!answered) return std::nullopt;

    std::size_t offset = 0;
    for (CARD32 i = 0; i < reply.numIds && offset + sz_xResClientIdValue <= body.size(); ++i) {
        xXResClientIdValue value;
        std::memcpy(&value, body.data() + offset, sz_xResClientIdValue);
        offset += sz_xResClientIdValue;
        if ((value.spec.mask & X_XResLocalClientPIDMask) && value.length == 4 && offset + 4 <= body.size()) {
            CARD32 pid;
            std::memcpy(&pid, body.data() + offset, 4);
            return static_cast<pid_t>(pid);
        }
        // Skips the data of an entry that is not a pid; here the length is in bytes. The loop
        // condition stops before a header that would run past the body.
        offset += value.length;
    }
    return std::nullopt;
}

std::optional<x_window_id> x_client::find_main_window(pid_t pid) {
    for (Window window : children_of(display_, DefaultRootWindow(display_))) {
        if (title_of(display_, window) != "Quillmarch (v4.3)") continue;
        if (!is_viewable(display_, window)) continue;
        // An unknown owner is an empty optional, which equals no pid.
        if (owner_pid(window) == pid) return window;
    }
    return std::nullopt;
}

std::vector<x_window_id> x_client::top_level_windows(pid_t pid) {
    std::vector<x_window_id> found;
    for (Window window : children_of(display_, DefaultRootWindow(display_)))
        if (is_viewable(display_, window) && owner_pid(window) == pid) found.push_back(window);
    return found;
}

std::vector<x_client::child_window> x_client::children(x_window_id window) {
    std::vector<child_window> result;
    for (Window child : children_of(display_, window)) {
        XWindowAttributes attributes;
        // A child that vanished after the tree was read fails the query and is left out.
        if (!XGetWindowAttributes(display_, child, &attributes) || attributes.map_state != IsViewable) continue;
        result.push_back({child, attributes.x, attributes.y, attributes.width, attributes.height});
    }
    return result;
}

// The order matters: a Tk button runs its command on release only if it has seen the pointer enter
// and the press before. The position 4, 4 lies just inside the widget's top left corner.
void x_client::click(x_window_id widget) {
    const Window root = DefaultRootWindow(display_);

    XEvent enter;
    std::memset(&enter, 0, sizeof enter);
    enter.xcrossing.type = EnterNotify;
    enter.xcrossing.window = widget;
    enter.xcrossing.root = root;
    enter.xcrossing.x = enter.xcrossing.y = 4;
    enter.xcrossing.mode = NotifyNormal;
    enter.xcrossing.detail = NotifyAncestor;
    enter.xcrossing.same_screen = True;
    XSendEvent(display_, widget, True, EnterWindowMask, &enter);

    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent button;
        std::memset(&button, 0, sizeof button);
        button.xbutton.type = type;
        button.xbutton.window = widget;
        button.xbutton.root = root;
        button.xbutton.x = button.xbutton.y = 4;
        button.xbutton.button = Button1;
        // The state field holds the buttons as they were just before the event: none for the
        // press, button 1 for the release.
        button.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        button.xbutton.same_screen = True;
        XSendEvent(display_, widget, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &button);
    }
    // Waits until the server has processed the events, not until the program has reacted to them;
    // callers have to poll for the effect.
    XSync(display_, False);
}

void x_client::request_close(x_window_id top_level) {
    XEvent message;
    std::memset(&message, 0, sizeof message);
    message.xclient.type = ClientMessage;
    message.xclient.window = top_level;
    message.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // With format 32 Xlib takes the data as an array of long, even where a long has 64 bits.
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(display_, top_level, False, NoEventMask, &message);
    XSync(display_, False);
}

}  // namespace quillmarch::testing
