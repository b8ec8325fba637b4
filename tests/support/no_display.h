// For tests that run the program's own window code headless: no display is reachable, so no
// real message box can come up (without a display they fail at once), the window is SDL's
// offscreen one on Mesa, and sound goes to SDL's dummy driver. Set before main runs.
#pragma once
#include <cstdlib>

inline const bool no_display = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();
