// The sound libraries' own lines, kept off the terminal so that the program's one line per
// event is all the user reads (decoder_lines_posix.cpp, decoder_lines_windows.cpp).
#pragma once

// Switches off the sound system library's own error printing, once (ALSA's on Linux).
void quiet_alsa();

// stderr held while the mixer opens a file: what the decoder writes meanwhile is kept apart.
struct HeldStderr {
    int saved = -1;   // the real stderr
    int memory = -1;  // what was written meanwhile
};
HeldStderr hold_stderr();
// Puts stderr back; true when anything was written while it was held.
bool release_stderr(HeldStderr held);
