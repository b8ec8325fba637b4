// The soundtrack's mastering: loudness and true peak as libebur128 measures them (EBU R128),
// a look-ahead peak limiter that also watches peaks between samples, and the encoder.
#pragma once

#include "tools/synth_voices.h"

// A bus's EBU R128 figures.
struct Loudness {
    double integrated = 0.0;   // LUFS; -infinity for silence
    double range = 0.0;        // LU
    double true_peak = 0.0;    // linear, the larger side's
};
// Integrated loudness only, or with `everything` also the loudness range and the true peak
// (4x oversampled, which takes longer). False when libebur128 fails.
bool measure_loudness(const Bus& bus, bool everything, Loudness& out);
// Lowers the gain wherever the peak would pass `ceiling` (linear), ahead of time (a few
// milliseconds) and releasing slowly, the same gain on both sides. It watches three points
// between samples (Catmull-Rom), which read a little under libebur128's true peak.
void limit_peaks(Bus& bus, float ceiling);
// Writes the bus as 44.1 kHz stereo MP3 at 192 kbit/s CBR through LAME; false on failure.
bool encode_mp3(const Bus& bus, const char* path);
