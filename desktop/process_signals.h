// Process-wide signal settings of the desktop and the capture, where the system has them
// (process_signals_posix.cpp); Windows has neither hang-ups nor broken-pipe signals.
#pragma once

// A hang-up (the terminal or the session closing) ends a live show as SIGTERM does, through
// SDL's own handler, so that the display mode is given back and the sync log written.
void end_show_on_hangup();

// A broken pipe (ffmpeg gone, the X server gone) is reported by the write that meets it,
// instead of ending the process without a word.
void ignore_broken_pipes();
