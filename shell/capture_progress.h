// A capture's progress on stderr: a bar rewritten in place on a terminal, plain lines
// otherwise, and a time left that can be trusted although the acts cost very different
// amounts per frame. The frames still to come are weighed by what a frame costs at their
// moment of the show, as measured so far in this capture, or, for moments not reached yet,
// as a profile of the show measured beforehand says, scaled to this capture's speed.
#pragma once
#include <cstdint>

// Stretches of the show whose frames cost alike, and what a frame in each cost on llvmpipe
// at two sizes (bench/run's "profile" rows measure it again). Between and beyond them the cost
// is taken to grow in step with the pixels: the blur's passes fill the frame, the lattice's
// cubes do not.
struct CostStretch {
    double from;        // seconds of show time
    double cost_small;  // milliseconds a frame at 640x480
    double cost_large;  // milliseconds a frame at 1920x1080
};
constexpr int COST_STRETCH_COUNT = 11;
extern const CostStretch COST_PROFILE[COST_STRETCH_COUNT];

// Starts counting for a capture that draws frames of `pixels` pixels from 0 to end - 1 and
// writes those from first on.
void start_progress(int64_t first, int64_t end, int64_t pixels);
// Frame n has been drawn (and written, when n >= first) in `seconds` of real time.
void count_frame(int64_t n, double seconds);
// Seconds of real time the frames from `next` to the end will take, as estimated now.
double estimated_seconds_left(int64_t next);
// Prints the progress after frame n when it is due (a few times a second on a terminal,
// every few seconds otherwise), and always for the last frame.
void print_progress(int64_t n);
// Ends a bar left unfinished on a terminal, before another line is printed.
void end_progress_line();
