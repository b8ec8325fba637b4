// The one way out: however the show ends (Escape, the window closed, SIGINT or SIGTERM, the
// show's own end, a window that could not be opened, the display lost, a capture finished or
// interrupted), the program ends here.
#pragma once
#include "platform/exit_status.h"

// Set once leave_show has begun: whatever happens on the way out (a box about the teardown
// interrupted by a signal) does not start it again.
extern bool leaving_show;

// Stops the music, tears the window down (giving the desktop its own mode back), shows the
// cursor, writes the sync log when taps were recorded, and ends the process with `status`,
// or with SYNC_LOG_UNWRITTEN_STATUS when the log could be written nowhere.
// After the display was lost (display_lost) the window and the context are not touched and
// the process ends with _exit, skipping exit handlers and static destructors.
[[noreturn]] void leave_show(int status);
