#include "app/platform/window_messages.h"

#include <windows.h>

namespace quillmarch::platform {

bool window_messages_waiting() {
    // The high word: the kinds of message in the queue now, read or not.
    return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0;
}

}  // namespace quillmarch::platform
