// The one way out of the program. Every ending calls leave_show, so what happens on the way
// out can be read here and nowhere else.
#include "shell/leave_show.h"
#include "shell/window.h"
#include "music/music.h"
#include <cstdlib>

void leave_show(int status)
{
    // Safe when the music never started or was already stopped by a close request.
    stop_music(music_stream);
    // The screen is given back before the sync log is written: a log that cannot be created
    // ends the process on the spot, and must not leave the display at 640x480.
    close_window();
    restore_desktop();
    write_sync_log_at_exit();
    std::exit(status);
}
