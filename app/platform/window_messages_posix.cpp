#include "app/platform/window_messages.h"

namespace quillmarch::platform {

// Tk reads every event the X server has sent into Tcl's queue at each pass.
bool window_messages_waiting() { return false; }

}  // namespace quillmarch::platform
