// A seek: the frames between where the show stands and where it lands, run unseen and skimmed
// (fast_forward.h) a slice at a time, so that the window or the page keeps taking events
// between slices. The first frame drawn after landing is the one a run from the start draws.
// What a seek means to the viewer (the keys, the title, the music, the bar's picture) is the
// caller's; this keeps the run's own count of frames.
#pragma once
#include <cstdint>

constexpr double SEEK_STEP = 10.0;  // seconds that the back and forward keys move the show

extern bool seeking;        // frames are being run unseen up to seek_target
extern double seek_target;  // seconds of show time the seek lands on

// Starts a seek to `seconds` (clamped to the show's span), or changes where the one under way
// lands. from_start: the show is rewound (rewind_show) and every frame from 0 runs, as after a
// fresh start; otherwise the frames from demo_time on run, or from the frame after it when
// frame_held (the frame at demo_time is on screen already, drawn while paused); a seek forward
// while one runs goes on from where that one is. `rate`: frames a second run on the real clock
// (the fixed-step clock has its own step). Sets demo_time to the landing. True when a new seek
// began (none was under way).
bool seek_to(double seconds, bool from_start, bool frame_held, double rate);
// A seek of `step` seconds from frame `from_frame` of the fixed-step clock (or from where a
// seek under way lands), taken in whole frames so that it lands exactly that far from it (on
// the first frame past it when the step is not a whole number of frames), free of the
// rounding of a frame's time in seconds; clamped to the show's span. Backwards it runs from
// the start. Needs the fixed-step clock. True when a new seek began.
bool seek_frames_by(double step, int64_t from_frame, bool frame_held, double rate);

// Runs the seek's frames until it lands or now() reaches `until` (seconds, on now's clock).
// Landing ends the seek and puts the clock at seek_target; returns true then. Between slices
// demo_time is seek_target, so that a sync tick records where the seek goes. Needs the GL
// context current.
bool run_seek_frames(double (*now)(), double until);

// The share of the seek's frames run so far, 0 to 1.
float seek_progress();
