// The one way out: however the show ends (Escape, the window closed, SIGINT or SIGTERM, the
// show's own end, a window that could not be opened, a capture finished or interrupted), the
// program ends here.
#pragma once

// Stops the music, tears the window down (giving the desktop its own mode back), shows the
// cursor, writes the sync log when taps were recorded, and ends the process with `status`.
[[noreturn]] void leave_show(int status);
