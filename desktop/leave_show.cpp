// The one way out of the program. Every ending calls leave_show, so what happens on the way
// out can be read here and nowhere else.
#include "desktop/leave_show.h"
#include "desktop/display_watch.h"
#include "desktop/window.h"
#include "desktop/sound/music.h"
#include "desktop/sync_log.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

bool leaving_show = false;

void leave_show(int status)
{
    leaving_show = true;
    // Safe when the music never started or was already stopped by a close request.
    stop_music(music_stream);
    // The screen is given back first, so that nothing after it can leave the display at
    // 640x480. A display that is gone has no mode to give back, and every call to it would
    // fail again.
    if (!display_lost) {
        close_window();
        restore_desktop();
    }
    // A log that no folder would take went to stderr; the status says it is not on disk.
    if (!write_sync_log_at_exit()) {
        status = SYNC_LOG_UNWRITTEN_STATUS;
    }
    if (display_lost) {
        // The GL driver's and Xlib's exit code would talk to the dead connection (the context
        // is still current) and can block there; the kernel frees what is left.
        std::fflush(nullptr);
        _exit(status);
    }
    std::exit(status);
}
