// The run of a seek's frames: where it starts, which frame lands, and slices of it run unseen.
#include "core/sequencer/seek.h"
#include "core/clock.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include <cmath>

bool seeking = false;
double seek_target = 0.0;

// Frame k of the run lies at run_origin + k / run_rate on the real clock, or is frame
// run_first + k of the fixed-step clock (landing on run_landing).
static double run_origin = 0.0;  // seconds
static double run_rate = 60.0;   // frames a second
static int64_t run_first = 0;
static int64_t run_landing = 0;
static int64_t run_done = 0;     // frames of the run already run

// A step in frames is taken as a whole number of them when it is this close to one.
constexpr double WHOLE_FRAMES_TOLERANCE = 1e-9;

// Seconds between the frames a seek runs: the fixed step when the clock has one, otherwise
// 1 / rate.
static double seek_frame_step(double rate)
{
    if (fixed_step_rate > 0) {
        return static_cast<double>(fixed_step_ticks) / static_cast<double>(fixed_step_rate);
    }
    return 1.0 / rate;
}

static bool start_run(double seconds, int64_t landing, bool from_start, bool frame_held, double rate)
{
    const bool began = !seeking;
    if (from_start) {
        rewind_show();
        run_origin = 0.0;
        run_rate = rate;
        run_first = fixed_step_rate > 0 ? fixed_step_frame_at(0.0) : 0;
        run_done = 0;
    } else if (!seeking) {
        const int64_t drawn = frame_held ? 1 : 0;
        run_origin = static_cast<double>(demo_time) + static_cast<double>(drawn) * seek_frame_step(rate);
        run_rate = rate;
        run_first = fixed_step_frames + drawn;
        run_done = 0;
    }
    seek_target = seconds;
    run_landing = landing;
    seeking = true;
    demo_time = static_cast<float>(seek_target);
    return began;
}

bool seek_to(double seconds, bool from_start, bool frame_held, double rate)
{
    seconds = seconds < 0.0 ? 0.0 : seconds;
    seconds = seconds > SHOW_END_TIME ? SHOW_END_TIME : seconds;
    return start_run(seconds, fixed_step_rate > 0 ? fixed_step_frame_at(seconds) : 0, from_start, frame_held, rate);
}

bool seek_frames_by(double step, int64_t from_frame, bool frame_held, double rate)
{
    const double frames = step * static_cast<double>(fixed_step_rate) / static_cast<double>(fixed_step_ticks);
    int64_t landing = (seeking ? run_landing : from_frame) + static_cast<int64_t>(std::ceil(frames - WHOLE_FRAMES_TOLERANCE));
    const int64_t first = fixed_step_frame_at(0.0);
    const int64_t last = fixed_step_frame_at(SHOW_END_TIME);
    landing = landing < first ? first : landing > last ? last : landing;
    return start_run(fixed_step_frame_time(landing), landing, step < 0.0, frame_held, rate);
}

// The time of frame k of the run into *t; false when the seek lands on it instead.
static bool run_frame(int64_t k, double* t)
{
    if (fixed_step_rate > 0) {
        *t = fixed_step_frame_time(run_first + k);
        return run_first + k < run_landing;
    }
    *t = run_origin + static_cast<double>(k) / run_rate;
    return *t < seek_target;
}

float seek_progress()
{
    const double total = fixed_step_rate > 0 ? static_cast<double>(run_landing - run_first)
                                             : (seek_target - run_origin) * run_rate;
    return total > 0.0 ? static_cast<float>(static_cast<double>(run_done) / total) : 1.0f;
}

bool run_seek_frames(double (*now)(), double until)
{
    double t = 0.0;
    begin_unseen_frames();
    skim_unseen_frames(true);
    bool more = run_frame(run_done, &t);
    while (more) {
        demo_time = static_cast<float>(t);
        draw_frame();
        ++run_done;
        more = run_frame(run_done, &t);
        if (more && now() >= until) {
            break;
        }
    }
    end_unseen_frames();
    if (more) {
        demo_time = static_cast<float>(seek_target);
        return false;
    }
    seeking = false;
    set_demo_clock(seek_target);
    return true;
}
