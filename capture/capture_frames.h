// What every part of the capture shares: the frames at the fixed step, their show times, and
// the size of the paths it writes.
#pragma once
#include <cstdint>

constexpr int64_t CAPTURE_DEFAULT_FPS = 60;      // frames per second when --fps is not given
constexpr int CAPTURE_PATH_CAPACITY = 4096;      // bytes of a path the capture writes

// Show time of frame n at the fixed step: n * D / N seconds, rounded once.
double capture_frame_time(int64_t n);

// The frames of a capture at the fixed step: the first one written (the first at or after
// `from`) and one past the last one drawn (before `to` when `to` is not negative, and never
// one whose demo_time lies after SHOW_END_TIME, where the timeline would end the process).
void capture_frame_range(double from, double to, int64_t* first, int64_t* end);
