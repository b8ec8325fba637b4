// Frame numbers and show times of a capture at the fixed step.
#include "capture/capture_frames.h"
#include "core/clock.h"
#include "core/sequencer/demo.h"
#include <cmath>

double capture_frame_time(int64_t n)
{
    return static_cast<double>(n * fixed_step_ticks) / static_cast<double>(fixed_step_rate);
}

// demo_time as the timeline sees it in frame n: the clock's float.
static double frame_demo_time(int64_t n)
{
    return static_cast<double>(static_cast<float>(capture_frame_time(n)));
}

// The first frame n from `guess` on (searching both ways) whose time is at or after `from`.
static int64_t first_frame_at_or_after(double from, int64_t guess)
{
    int64_t n = guess > 0 ? guess : 0;
    while (n > 0 && capture_frame_time(n - 1) >= from) {
        --n;
    }
    while (capture_frame_time(n) < from) {
        ++n;
    }
    return n;
}

void capture_frame_range(double from, double to, int64_t* first, int64_t* end)
{
    const double frames_per_second =
        static_cast<double>(fixed_step_rate) / static_cast<double>(fixed_step_ticks);
    *first = first_frame_at_or_after(from, static_cast<int64_t>(std::ceil(from * frames_per_second)));

    // The show's end is judged on the float demo_time, as the timeline judges it.
    int64_t n = static_cast<int64_t>(std::floor(SHOW_END_TIME * frames_per_second));
    while (n > 0 && frame_demo_time(n - 1) > SHOW_END_TIME) {
        --n;
    }
    while (frame_demo_time(n) <= SHOW_END_TIME) {
        ++n;
    }
    if (to >= 0.0) {
        int64_t before_to = first_frame_at_or_after(to, static_cast<int64_t>(std::ceil(to * frames_per_second)));
        if (before_to < n) {
            n = before_to;
        }
    }
    *end = n;
}
