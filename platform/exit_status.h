// The program's exit statuses, one meaning each:
//   0  Escape, a close request, SIGINT, SIGTERM or SIGHUP in a live show (also while a
//      message box is up), or No to the windowed mode offered instead of a refused
//      fullscreen mode (the user's choice)
//   1  the show's end, or a sync log that no folder would take (its lines then on stderr)
//   2  a bad option or a capture that failed
//   3  no display, or the window could not be opened (at start or after F1)
//   4  the display was lost during the show
//   128 + N  a capture stopped by signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP)
#pragma once

constexpr int SHOW_END_STATUS = 1;
constexpr int SYNC_LOG_UNWRITTEN_STATUS = 1;
constexpr int USAGE_EXIT_STATUS = 2;
constexpr int CAPTURE_FAILURE_STATUS = 2;
constexpr int WINDOW_FAILURE_STATUS = 3;
constexpr int DISPLAY_LOST_STATUS = 4;
constexpr int SIGNAL_STATUS_BASE = 128;  // 128 + N: stopped by signal N
