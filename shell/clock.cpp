// Globals of the demo clock and the window set-up, shared by the loop, the timeline and the effects.
#include "shell/clock.h"

char window_title[] = "Qorvel demo";
int window_width = 640;
int window_height = 480;
int64_t counter_frequency = 0;
int64_t counter_start = 0;
int64_t counter_now = 0;
float demo_time = 0.0f;
float sync_ticks[SYNC_TICK_CAPACITY] = {};
int sync_tick_count = 0;
