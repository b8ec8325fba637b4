// The live show and its one loop: the fullscreen question, the first window, the demo clock,
// then passes that take window events one at a time and draw a frame whenever
// none is pending, acting on Escape, space, F1 and the watching keys (desktop/watch.h) between
// frames.
#pragma once

extern double max_frames_per_second;  // --max-fps: live frames a second at most; 0 = unpaced

// One pass of the loop: takes one pending event, or draws and shows one frame (paused or
// seeking: runs a held pass instead, desktop/watch.h) and acts on the keys. go_on: run another pass; loop_ended: the loop is over (exit_code set when a
// quit message ended it); window_lost: re-opening after F1 failed, nothing is left open.
enum class PassResult { go_on, loop_ended, window_lost };
PassResult run_loop_pass(int* exit_code);

// With max_frames_per_second set, waits for the next of its slots, counted from the first
// call without drift; a frame that came too late starts the count again from itself.
void wait_for_frame_slot();

// The live show's start, once the window's mode is chosen: opens the window (which runs the
// start-up) and starts the clock; with --from, starts the seek there, which the loop's passes
// run. False when the window could not be opened (reported and torn down already).
bool start_live_show();

// The whole live show, once the window's kind is chosen (fullscreen, desktop_fullscreen):
// checks for a display and watches it, asks "FullScreen?" when ask_fullscreen is set (No
// makes it a window), opens the window, starts the clock and runs the loop until the show
// ends. Never returns: every way out goes through leave_show.
[[noreturn]] void run_live_show(bool ask_fullscreen);
