// The soundtrack's mastering: loudness measurement (libebur128), the peak limiter and the MP3
// encoder.
#include "tools/synth_master.h"

#include <ebur128.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace {

// Catmull-Rom value between p1 and p2 at fraction x.
float interpolate(float p0, float p1, float p2, float p3, float x)
{
    return p1 + 0.5f * x * (p2 - p0 + x * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + x * (3.0f * (p1 - p2) + p3 - p0)));
}

// Peak of one side around frame i: the sample and three points after it.
float local_peak(const std::vector<float>& s, std::size_t i)
{
    std::size_t n = s.size();
    float p0 = s[i > 0 ? i - 1 : i], p1 = s[i];
    float p2 = s[std::min(i + 1, n - 1)], p3 = s[std::min(i + 2, n - 1)];
    float peak = std::fabs(p1);
    for (int k = 1; k < 4; ++k)
        peak = std::max(peak, std::fabs(interpolate(p0, p1, p2, p3, 0.25f * static_cast<float>(k))));
    return peak;
}

}  // namespace

bool measure_loudness(const Bus& bus, bool everything, Loudness& out)
{
    int mode = everything ? EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_I;
    ebur128_state* meter = ebur128_init(2, SAMPLE_RATE, mode);
    if (!meter)
        return false;
    // The meter takes interleaved frames; the bus keeps its sides apart.
    const std::size_t CHUNK = 8192;
    std::vector<float> frames(2 * CHUNK);
    std::size_t n = bus.left.size();
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; i += CHUNK) {
        std::size_t count = std::min(CHUNK, n - i);
        for (std::size_t k = 0; k < count; ++k) {
            frames[2 * k] = bus.left[i + k];
            frames[2 * k + 1] = bus.right[i + k];
        }
        ok = ebur128_add_frames_float(meter, frames.data(), count) == EBUR128_SUCCESS;
    }
    ok = ok && ebur128_loudness_global(meter, &out.integrated) == EBUR128_SUCCESS;
    if (ok && everything) {
        double left = 0.0, right = 0.0;
        ok = ebur128_loudness_range(meter, &out.range) == EBUR128_SUCCESS &&
             ebur128_true_peak(meter, 0, &left) == EBUR128_SUCCESS &&
             ebur128_true_peak(meter, 1, &right) == EBUR128_SUCCESS;
        out.true_peak = std::max(left, right);
    }
    ebur128_destroy(&meter);
    return ok;
}

void limit_peaks(Bus& bus, float ceiling)
{
    const std::size_t LOOKAHEAD = SAMPLE_RATE * 4 / 1000;   // 4 ms
    const double RELEASE = 1.0 - std::exp(-1.0 / (0.12 * SAMPLE_RATE));
    std::size_t n = bus.left.size();
    // Gain each frame needs on its own.
    std::vector<float> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        float p = std::max(local_peak(bus.left, i), local_peak(bus.right, i));
        need[i] = p > ceiling ? ceiling / p : 1.0f;
    }
    // Smallest need within the look-ahead window, so the gain is down before the peak.
    std::vector<float> gain(n);
    std::deque<std::size_t> window;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (next < n && next <= i + LOOKAHEAD) {
            while (!window.empty() && need[window.back()] >= need[next])
                window.pop_back();
            window.push_back(next++);
        }
        while (window.front() < i)
            window.pop_front();
        gain[i] = need[window.front()];
    }
    // Slow release, then a moving average over the look-ahead, which keeps each peak's frame
    // at or below its need while turning the steps into ramps.
    double held = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        held = gain[i] < held ? gain[i] : held + (gain[i] - held) * RELEASE;
        gain[i] = static_cast<float>(held);
    }
    double sum = 0.0;
    std::vector<float> smooth(n);
    for (std::size_t i = 0; i < n; ++i) {
        sum += gain[i];
        if (i >= LOOKAHEAD)
            sum -= gain[i - LOOKAHEAD];
        smooth[i] = static_cast<float>(sum / static_cast<double>(std::min(i + 1, LOOKAHEAD)));
    }
    for (std::size_t i = 0; i < n; ++i) {
        bus.left[i] *= smooth[i];
        bus.right[i] *= smooth[i];
    }
}

bool encode_mp3(const Bus& bus, const char* path)
{
    lame_global_flags* lame = lame_init();
    if (!lame)
        return false;
    lame_set_in_samplerate(lame, SAMPLE_RATE);
    lame_set_out_samplerate(lame, SAMPLE_RATE);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 192);
    // 5 is the library's standard speed; at 192 kbit/s slower searches gain nothing audible.
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::FILE* file = std::fopen(path, "wb+");
    if (!file) {
        lame_close(lame);
        return false;
    }
    const int CHUNK = 8192;
    std::vector<unsigned char> mp3(static_cast<std::size_t>(CHUNK * 5 / 4 + 7200));
    bool ok = true;
    std::size_t n = bus.left.size();
    for (std::size_t i = 0; i < n && ok; i += CHUNK) {
        int count = static_cast<int>(std::min<std::size_t>(CHUNK, n - i));
        int bytes = lame_encode_buffer_ieee_float(lame, &bus.left[i], &bus.right[i], count, mp3.data(),
                                                  static_cast<int>(mp3.size()));
        ok = bytes >= 0 && std::fwrite(mp3.data(), 1, static_cast<std::size_t>(bytes), file) ==
                               static_cast<std::size_t>(bytes);
    }
    if (ok) {
        int bytes = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
        ok = bytes >= 0 && std::fwrite(mp3.data(), 1, static_cast<std::size_t>(bytes), file) ==
                               static_cast<std::size_t>(bytes);
    }
    // The Info tag at the front carries the encoder delay and padding, for gapless decoding.
    if (ok)
        lame_mp3_tags_fid(lame, file);
    ok = std::fclose(file) == 0 && ok;
    lame_close(lame);
    return ok;
}
