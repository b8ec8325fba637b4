// The soundtrack's mastering: loudness measurement, the peak limiter and the MP3 encoder.
#include "tools/synth_master.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double run(double x)
    {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (high shelf, then high-pass) at SAMPLE_RATE.
void k_weighting(Biquad& shelf, Biquad& high_pass)
{
    double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(PI * f0 / SAMPLE_RATE);
    double vh = std::pow(10.0, gain_db / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(PI * f0 / SAMPLE_RATE);
    a0 = 1.0 + k / q + k * k;
    high_pass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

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

double integrated_loudness(const Bus& bus)
{
    // 400 ms blocks overlapping by 75 %, built from 100 ms quarters.
    const std::size_t HOP = SAMPLE_RATE / 10;
    std::size_t n = bus.left.size();
    // Mean square of the K-weighted signal per 100 ms quarter block, both sides summed.
    std::vector<double> quarters(n / HOP, 0.0);
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& s = side == 0 ? bus.left : bus.right;
        Biquad shelf{}, high_pass{};
        k_weighting(shelf, high_pass);
        for (std::size_t i = 0; i < quarters.size() * HOP; ++i) {
            double y = high_pass.run(shelf.run(s[i]));
            quarters[i / HOP] += y * y / static_cast<double>(HOP);
        }
    }
    std::vector<double> blocks;
    for (std::size_t q = 3; q < quarters.size(); ++q)
        blocks.push_back(0.25 * (quarters[q - 3] + quarters[q - 2] + quarters[q - 1] + quarters[q]));
    auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-20)); };
    double gate = -70.0;
    for (int pass = 0; pass < 2; ++pass) {
        double sum = 0.0;
        int count = 0;
        for (double b : blocks)
            if (loudness(b) > gate) {
                sum += b;
                ++count;
            }
        if (count == 0)
            return -70.0;
        if (pass == 1)
            return loudness(sum / count);
        gate = loudness(sum / count) - 10.0;
    }
    return -70.0;
}

float estimated_true_peak(const Bus& bus)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < bus.left.size(); ++i)
        peak = std::max(peak, std::max(local_peak(bus.left, i), local_peak(bus.right, i)));
    return peak;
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
