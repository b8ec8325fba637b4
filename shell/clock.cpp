// The demo clock and the sync taps: the globals shared by the loop, the timeline and the
// effects, and the reading of the platform's counter (or of the fixed-step counter). Core:
// the desktop and the browser build it alike.
#include "shell/clock.h"
#include "platform/platform.h"

int64_t counter_frequency = 0;
int64_t counter_start = 0;
int64_t counter_now = 0;
float demo_time = 0.0f;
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
    demo_time = static_cast<float>(static_cast<double>(counter_now - counter_start) /
                                   static_cast<double>(counter_frequency));
}

void record_sync_tick()
{
    if (sync_tick_count < SYNC_TICK_CAPACITY) {
        sync_ticks[sync_tick_count] = demo_time;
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
