// The demo clock and the main loop: the program's entry point, the one loop that
// drains window events and draws frames, and the time that every cue and effect reads.
#pragma once
#include <cstdint>

extern char window_title[];             // caption of the window
extern int window_width;                // client width of the first window, pixels
extern int window_height;               // client height of the first window, pixels

extern int64_t counter_frequency;       // performance-counter ticks per second
extern int64_t counter_start;           // counter value at which demo_time is 0
extern int64_t counter_now;             // counter value read in the latest frame
extern float demo_time;                 // seconds since counter_start, as of the previous frame

constexpr int SYNC_TICK_CAPACITY = 20;
extern float sync_ticks[SYNC_TICK_CAPACITY];  // demo_time of each space-bar tap, in tap order
extern int sync_tick_count;                   // entries of sync_ticks in use

// The whole program: asks "FullScreen?", opens the window, runs the loop, returns the exit status.
int demo_main(int argc, char** argv);
