// The system's monotonic clock, for waits and durations of the desktop and the capture
// (never the show's own time: that is the demo clock, core/clock.h).
#pragma once
#include <cstdint>

// Nanoseconds since an unspecified moment; never goes back.
int64_t monotonic_ns();
// The same in seconds.
double monotonic_seconds();
// Sleeps until monotonic_ns() reaches `ns`, resuming after signals.
void sleep_until_monotonic(int64_t ns);
