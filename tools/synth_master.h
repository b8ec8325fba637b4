// The soundtrack's mastering: integrated loudness (ITU-R BS.1770 K-weighting and gating),
// a look-ahead peak limiter that also watches peaks between samples, and the encoder.
#pragma once

#include "tools/synth_voices.h"

// Integrated loudness of the bus in LUFS; -70 or lower for silence.
double integrated_loudness(const Bus& bus);
// Largest absolute sample value, with three points interpolated between each pair of samples.
float estimated_true_peak(const Bus& bus);
// Lowers the gain wherever the estimated true peak would pass `ceiling` (linear), ahead of
// time (a few milliseconds) and releasing slowly, the same gain on both sides.
void limit_peaks(Bus& bus, float ceiling);
// Writes the bus as 44.1 kHz stereo MP3 at 192 kbit/s CBR through LAME; false on failure.
bool encode_mp3(const Bus& bus, const char* path);
