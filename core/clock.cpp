// The demo clock and the sync taps: the globals shared by the loop, the timeline and the
// effects, and the reading of the platform's counter (or of the fixed-step counter). Core:
// the desktop and the browser build it alike.
#include "core/clock.h"
#include "platform/platform.h"
#include <cmath>

// Ticks per second of whatever read_counter returns: fixed_step_rate in fixed-step mode, otherwise
// the platform's frequency.
int64_t counter_frequency = 0;
int64_t counter_start = 0;
int64_t counter_now = 0;
float demo_time = 0.0f;
// A positive rate turns on fixed-step mode, where the counter is fixed_step_frames *
// fixed_step_ticks and advances only when advance_demo_clock is called.
int64_t fixed_step_rate = 0;
int64_t fixed_step_ticks = 1;
int64_t fixed_step_frames = 0;
float sync_ticks[SYNC_TICK_CAPACITY] = {};
int sync_tick_count = 0;

static int64_t read_counter()
{
    if (fixed_step_rate > 0) {
        return fixed_step_frames * fixed_step_ticks;
    }
    return platform_counter();
}

// Sets the frequency before the first read, so call this before any other clock function.
void start_demo_clock()
{
    counter_frequency = fixed_step_rate > 0 ? fixed_step_rate
                                            : platform_counter_frequency();
    counter_start = read_counter();
}

void advance_demo_clock()
{
    if (fixed_step_rate > 0) {
        ++fixed_step_frames;
    }
    counter_now = read_counter();
    // Example in fixed-step mode: with rate 60, 1 tick per frame and a start of 0, frame 90 reads
    // 90, so demo_time is 90 / 60 = 1.5 seconds.
    demo_time = static_cast<float>(static_cast<double>(counter_now - counter_start) /
                                   static_cast<double>(counter_frequency));
}

// The counter's value when the clock stopped; -1 while it runs.
static int64_t stopped_at = -1;

double fixed_step_frame_time(int64_t n)
{
    return static_cast<double>(n * fixed_step_ticks - counter_start) / static_cast<double>(counter_frequency);
}

int64_t fixed_step_frame_at(double seconds)
{
    // Returns the first frame whose time is at least `seconds`. With rate 60, 1 tick and a start
    // of 0, 0.5 s gives frame 30, because frame 29 is at about 0.483 s.
    int64_t n = static_cast<int64_t>(std::floor((seconds * static_cast<double>(counter_frequency) +
                                                  static_cast<double>(counter_start)) /
                                                 static_cast<double>(fixed_step_ticks)));
    // The division above may round either way; the frame's own time decides.
    while (n > 0 && fixed_step_frame_time(n - 1) >= seconds) {
        --n;
    }
    while (fixed_step_frame_time(n) < seconds) {
        ++n;
    }
    return n;
}

void set_demo_clock(double seconds)
{
    if (fixed_step_rate > 0) {
        fixed_step_frames = fixed_step_frame_at(seconds);
        counter_now = read_counter();
    } else {
        // Outside fixed-step mode, moves the start instead, so the counter now reads `seconds`. At
        // 1000 ticks per second, 2.5 s puts the start 2500 ticks back.
        counter_now = read_counter();
        counter_start = counter_now - static_cast<int64_t>(std::llround(seconds * static_cast<double>(counter_frequency)));
    }
    if (stopped_at >= 0) {
        // While stopped, the pause is counted from this jump, so go_on_demo_clock does not undo
        // it.
        stopped_at = counter_now;
    }
    demo_time = fixed_step_rate > 0 ? static_cast<float>(fixed_step_frame_time(fixed_step_frames))
                                    : static_cast<float>(seconds);
}

void stop_demo_clock()
{
    // A second stop keeps the first stop point.
    if (stopped_at < 0) {
        stopped_at = read_counter();
    }
}

void go_on_demo_clock()
{
    if (stopped_at >= 0) {
        // Moves the start by the paused span, so time resumes where it stopped.
        counter_start += read_counter() - stopped_at;
        stopped_at = -1;
    }
}

double demo_clock_now()
{
    // Reads the counter live, unlike demo_time, which changes only on advance or set.
    const int64_t now = stopped_at >= 0 ? stopped_at : read_counter();
    return static_cast<double>(now - counter_start) / static_cast<double>(counter_frequency);
}

void record_sync_tick()
{
    record_sync_tick_at(demo_time);
}

void record_sync_tick_at(float seconds)
{
    // Ticks past the capacity are dropped without a word.
    if (sync_tick_count < SYNC_TICK_CAPACITY) {
        sync_ticks[sync_tick_count] = seconds;
        ++sync_tick_count;
    }
}

void print_sync_log(FILE* file)
{
    std::fprintf(file, "Syncronisation Log:\n");
    std::fprintf(file, "-------------------\n");
    int count = sync_tick_count < SYNC_TICK_CAPACITY ? sync_tick_count : SYNC_TICK_CAPACITY;
    for (int i = 0; i < count; ++i) {
        std::fprintf(file, "Tick: %i: %f seconds.\n", i, static_cast<double>(sync_ticks[i]));
    }
}
