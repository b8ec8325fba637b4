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

// The fixed-step clock (--fps N/D): a virtual counter at N ticks per second that moves on
// by D ticks per frame, so frame n is drawn at exactly n*D/N seconds. N = 0: the real counter.
extern int64_t fixed_step_rate;         // N, virtual counter ticks per second; 0 = not in use
extern int64_t fixed_step_ticks;        // D, virtual counter ticks per frame
extern int64_t fixed_step_frames;       // frames whose time has been read so far

constexpr int SYNC_TICK_CAPACITY = 20;
extern float sync_ticks[SYNC_TICK_CAPACITY];  // demo_time of each space-bar tap, in tap order
extern int sync_tick_count;                   // entries of sync_ticks in use

// Reads the counter's frequency, and its value into counter_start: demo_time 0 from here on.
void start_demo_clock();
// Reads the counter into counter_now and the time since the start into demo_time.
void advance_demo_clock();
// Records demo_time as the next sync tick; taps beyond SYNC_TICK_CAPACITY are ignored.
void record_sync_tick();

// One pass of the loop: takes one pending event, or draws and shows one frame and acts on
// the keys. go_on: run another pass; loop_ended: the loop is over (exit_code set when a
// quit message ended it); window_lost: re-opening after F1 failed, nothing is left open.
enum class PassResult { go_on, loop_ended, window_lost };
PassResult run_loop_pass(int* exit_code);

// The whole program: asks "FullScreen?", opens the window, runs the loop, returns the exit status.
int demo_main(int argc, char** argv);
