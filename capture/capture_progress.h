// A capture's progress on stderr: a bar rewritten in place on a terminal, plain lines
// otherwise, and a time left that can be trusted although the acts cost very different
// amounts per frame. The frames still to come are weighed by what a frame costs at their
// moment of the show, as measured so far in this capture, or, for moments not reached yet,
// as a profile of the show measured beforehand says, scaled to this capture's speed.
#pragma once
#include <cstddef>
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
// writes those from first on, with its progress on stderr: one line rewritten in place on a
// terminal, a plain line every few seconds otherwise.
void start_progress(int64_t first, int64_t end, int64_t pixels);
// Frame n has been drawn (and written, when n >= first) in `seconds` of real time.
void count_frame(int64_t n, double seconds);
// Seconds of real time the frames from `next` to the end will take, as estimated now.
double estimated_seconds_left(int64_t next);
// Prints the progress after frame n when it is due (a few times a second on a terminal,
// every few seconds otherwise), and always for the last frame.
void print_progress(int64_t n);
// Clears the line rewritten on a terminal, so that the capture's last words take its place.
void end_progress_line();

// What one progress line says. A capture --from T has two phases: the run-up to T (frames
// run unseen) and the frames written, each with its own share done.
struct ProgressView {
    bool seeking;      // in the run-up
    double seek_to;    // seconds of show time of the first frame written
    int percent;       // of this phase, 0 to 100
    int64_t done;      // frames written
    int64_t total;     // frames to write
    double show;       // seconds of show time reached
    int seconds_left;  // of the whole capture; negative while not known yet
};
// The line for a terminal `columns` wide, in at most columns - 1 characters (a line that
// reaches the last column wraps on some terminals): as it narrows the bar goes first, then
// the show time, the frame counter and the phase's words. No control characters.
void format_progress_line(const ProgressView& view, int columns, char* out, size_t capacity);
// The plain line printed every few seconds when stderr is not a terminal.
void format_progress_log(const ProgressView& view, char* out, size_t capacity);
// The time left to show now: the one shown `elapsed` seconds ago counted down, moved toward
// the new `estimate` by a share that grows with the time elapsed, so that a changed estimate
// is followed within seconds but one update never jumps. `shown` negative: none shown yet.
double smooth_seconds_left(double shown, double elapsed, double estimate);
// Columns of the terminal on `fd`; else COLUMNS from the environment; else 80.
int terminal_columns(int fd);
