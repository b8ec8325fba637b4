// The one way out: however the show ends (Escape, the window closed, SIGINT or SIGTERM, the
// show's own end, a window that could not be opened, the display lost, a capture finished or
// interrupted), the program ends here.
#pragma once

// Exit statuses, one meaning each:
//   0  Escape, a close request, SIGINT, SIGTERM or SIGHUP in a live show (also while a
//      message box is up), or No to the windowed mode offered instead of a refused
//      fullscreen mode (the user's choice)
//   1  the show's end, or a sync log that no folder would take (its lines then on stderr)
//   2  a bad option (USAGE_EXIT_STATUS) or a capture that failed (CAPTURE_FAILURE_STATUS)
//   3  no display, or the window could not be opened (at start or after F1)
//   4  the display was lost during the show
//   128 + N  a capture stopped by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP)
constexpr int SYNC_LOG_UNWRITTEN_STATUS = 1;
constexpr int WINDOW_FAILURE_STATUS = 3;
constexpr int DISPLAY_LOST_STATUS = 4;

// Set once leave_show has begun: whatever happens on the way out (a box about the teardown
// interrupted by a signal) does not start it again.
extern bool leaving_show;

// Stops the music, tears the window down (giving the desktop its own mode back), shows the
// cursor, writes the sync log when taps were recorded, and ends the process with `status`,
// or with SYNC_LOG_UNWRITTEN_STATUS when the log could be written nowhere.
// After the display was lost (display_lost) the window and the context are not touched and
// the process ends with _exit, skipping exit handlers and static destructors.
[[noreturn]] void leave_show(int status);
