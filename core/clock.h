// The demo clock: the time that every cue and effect reads, read from the performance
// counter (or from the fixed-step counter), and the sync taps recorded against it.
#pragma once
#include <cstdint>
#include <cstdio>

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
// The clock's time now, seconds, read from the counter without moving demo_time on; a stopped
// clock gives the time it stopped at.
double demo_clock_now();
// Records demo_time as the next sync tick; taps beyond SYNC_TICK_CAPACITY are ignored.
void record_sync_tick();
// The same with the moment given (the desktop's pause and seeks: desktop/watch.h).
void record_sync_tick_at(float seconds);

// Show time, seconds, of frame n of the fixed-step clock (n counts as fixed_step_frames does).
double fixed_step_frame_time(int64_t n);
// The first frame of the fixed-step clock whose time is at or after `seconds`.
int64_t fixed_step_frame_at(double seconds);
// Puts the clock at `seconds` of show time (a seek): demo_time becomes it and the clock goes on
// from there. With the fixed-step clock the frame count becomes fixed_step_frame_at(seconds)
// and demo_time that frame's time. A stopped clock stays stopped, at the new time.
void set_demo_clock(double seconds);
// Stops the clock (a pause): demo_time keeps its value and the counter's time until
// go_on_demo_clock is not counted.
void stop_demo_clock();
void go_on_demo_clock();
// Prints the sync log's text for sync_ticks into `file`: a title, a rule, then one line per
// tick (printf's %i and %f of its time). The desktop writes it to sync.log, the browser offers it
// as a download of that name.
void print_sync_log(FILE* file);
