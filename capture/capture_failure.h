// How a capture that cannot finish ends: the signals that stop it at a frame boundary,
// ffmpeg's own messages kept out of the terminal, and the one line that says what went wrong
// and how far the capture got.
#pragma once
#include <cstdint>

struct EncoderEnd;

// (These two and open_encoder_messages are the system's side, capture_system_*.cpp.)
// From here on SIGINT, SIGTERM and SIGHUP stop the capture instead of the process: the loop
// looks at capture_stop_signal at each frame boundary, and a write to ffmpeg that the signal
// interrupts gives up (no SA_RESTART).
void catch_capture_signals();
// The signal that stopped the capture; 0 while none came.
int capture_stop_signal();

// Records what went wrong, printf-like; only the first problem is kept, as later ones follow
// from it. Nothing is printed until report_capture_failure.
void note_capture_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file in memory for ffmpeg's standard error, so that its messages name the problem in the
// report instead of filling the terminal; -1 when none could be made (ffmpeg then writes to
// the program's own standard error). Made once; the same file serves every later call.
int open_encoder_messages();
// Notes how ffmpeg ended, when that was a failure: its exit status with its last message,
// or the signal that killed it. Nothing for a clean exit.
void note_encoder_end(const EncoderEnd& end);

// The one line of a capture that did not finish: the signal that stopped it or the first
// problem noted, the frame it stopped at (frames 0 to end - 1 are drawn, those from `first`
// on written; `reached` had not been written), and what is left: nothing under a video's
// name, or the PNG frames written so far, and `left_behind`, a temporary file that could not
// be removed with the reason (empty: none). Returns the exit status: 128 + the signal, or
// CAPTURE_FAILURE_STATUS.
int report_capture_failure(const char* path, bool video, int64_t first, int64_t reached, int64_t end,
                           const char* left_behind);
