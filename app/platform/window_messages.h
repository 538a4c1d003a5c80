// The system's own queue of window messages, where the event loop reads one
// message per wait (Windows) rather than all that are there (X11).
#pragma once

namespace quillmarch::platform {

// Whether messages wait in the calling thread's window-message queue that the
// event loop has not read yet. Always false where the toolkit reads every
// waiting message in one go.
bool window_messages_waiting();

}  // namespace quillmarch::platform
