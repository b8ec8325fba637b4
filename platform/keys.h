// The keys the show acts on, as virtual-key codes: each shell maps its own key events (SDL's
// keycodes, the browser's key names) to these, and everything after that speaks in them.
// A new key is a code here, its mapping in each shell, and what the loop does with it.
#pragma once

constexpr int KEY_COUNT = 256;        // codes are 1 .. KEY_COUNT - 1

// Watching the show.
constexpr int VK_SPACE = 0x20;        // records a sync tick
constexpr int VK_ESCAPE = 0x1B;       // ends the show
constexpr int VK_F1 = 0x70;           // fullscreen on and off
// Watching it like a film.
constexpr int VK_PAUSE = 0x13;        // Pause: pause and resume
constexpr int VK_HOME = 0x24;         // back to the start
constexpr int VK_LEFT = 0x25;         // ten seconds back
constexpr int VK_RIGHT = 0x27;        // ten seconds on
constexpr int VK_MUTE_KEY = 'M';      // mute and unmute
constexpr int VK_PAUSE_KEY = 'P';     // pause and resume
