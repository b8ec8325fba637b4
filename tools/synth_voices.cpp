// The soundtrack's instruments and effects: band-limited oscillators, a state-variable
// filter, noise drums, and the echo and hall that give the mix its width.
#include "tools/synth_voices.h"

#include <algorithm>
#include <cmath>

// Every noise draw in this file reads and advances this one state, so the order in which voices
// are added decides the noise each hit gets. A zero state would make xorshift return zero forever.
std::uint32_t synth_noise_state = 0x9E3779B9u;

namespace {

constexpr double PI = 3.14159265358979323846;

// White noise, -1..1 (xorshift32).
float noise()
{
    // The xorshift steps keep a nonzero state nonzero, so the output below never reaches exactly
    // -1.
    std::uint32_t x = synth_noise_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    synth_noise_state = x;
    // Dividing by 2^31 maps 0..2^32-1 onto 0..2, and the shift gives -1 up to just under 1. For
    // example, x = 2^31 gives 0.
    return static_cast<float>(static_cast<double>(x) / 2147483648.0 - 1.0);
}

// Maps a noise draw into 0..1. This also advances the shared noise state.
float random_phase() { return 0.5f * (noise() + 1.0f); }

// Correction that removes the aliasing of a unit step at phase 0 (PolyBLEP).
float poly_blep(float phase, float dt)
{
    // Covers the sample just after the wrap. Here x runs 0..1 and the correction rises from -1 to
    // 0. This branch wins if dt exceeds 0.5 and the two regions overlap.
    if (phase < dt) {
        float x = phase / dt;
        return x + x - x * x - 1.0f;
    }
    // Covers the sample just before the wrap. x runs -1..0, and (x+1)^2 rises from 0 to 1 as the
    // phase reaches 1.
    if (phase > 1.0f - dt) {
        float x = (phase - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0.0f;
    float next(float dt)
    {
        // The naive saw jumps from +1 to -1 at the wrap, and subtracting the correction smooths
        // that step. At phase 0, the output is -1 - (-1) = 0, the middle of the jump.
        float v = 2.0f * phase - 1.0f - poly_blep(phase, dt);
        phase += dt;
        // A single subtraction assumes dt stays below 1.
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Square wave as two band-limited saws half a cycle apart.
struct Square {
    float phase = 0.0f;
    float next(float dt)
    {
        float p2 = phase + 0.5f;
        if (p2 >= 1.0f)
            p2 -= 1.0f;
        // The two -1 offsets cancel, so the difference is -1 while phase < 0.5 (p2 has not
        // wrapped) and +1 after. Each edge gets its own saw's correction.
        float v = (2.0f * phase - poly_blep(phase, dt)) - (2.0f * p2 - poly_blep(p2, dt));
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Trapezoidal state-variable filter; set() may be called every few samples.
struct Svf {
    float g = 0.0f, k = 1.0f, ic1 = 0.0f, ic2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;
    void set(float hz, float q)
    {
        // Clamping to 20 Hz..19845 Hz keeps the tangent's argument below pi/2, so g stays finite.
        // q must be nonzero; q = 0.7 gives k ≈ 1.43.
        hz = std::min(std::max(hz, 20.0f), 0.45f * SAMPLE_RATE);
        g = static_cast<float>(std::tan(PI * hz / SAMPLE_RATE));
        k = 1.0f / q;
    }
    void run(float x)
    {
        // Solves the two integrators' zero-delay loop in closed form. ic1 and ic2 carry the
        // trapezoidal integrator state between samples.
        float a1 = 1.0f / (1.0f + g * (g + k));
        float v3 = x - ic2;
        float v1 = a1 * ic1 + g * a1 * v3;
        float v2 = ic2 + g * v1;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        // All three outputs are valid only after run(); callers read whichever one they need.
        high = x - k * v1 - v2;
    }
};

// One-pole high-pass, for the metallic noise of hats and cymbals.
struct HighPass {
    float a = 0.0f, prev_x = 0.0f, prev_y = 0.0f;
    // For 6500 Hz, 2π·6500/44100 ≈ 0.926, which gives a ≈ 0.519. Higher cutoffs give a smaller a
    // and remove more low end.
    explicit HighPass(float hz) : a(static_cast<float>(1.0 / (1.0 + 2.0 * PI * hz / SAMPLE_RATE))) {}
    float run(float x)
    {
        prev_y = a * (prev_y + x - prev_x);
        prev_x = x;
        return prev_y;
    }
};

// Range of frames [first, end) for an event at t lasting `seconds`, clipped to the bus.
bool frames_of(const Bus& bus, double t, double seconds, std::size_t& first, std::size_t& end)
{
    // Events before zero are not skipped; they start at the bus's first frame.
    if (t < 0.0)
        t = 0.0;
    first = static_cast<std::size_t>(std::llround(t * SAMPLE_RATE));
    // The start is rounded but the length truncates. For t = 1.0 and 0.6 s this gives frames
    // 44100..70560. A start past the bus end makes first >= end, and the caller draws nothing.
    end = std::min(bus.left.size(), first + static_cast<std::size_t>(seconds * SAMPLE_RATE));
    return first < end;
}

// Attack-hold-release envelope: rises over `attack`, holds until `length`, then falls.
float ahr(float s, float attack, float length, float release)
{
    // Returns a linear rise, then a hold at 1, then a squared fall. Halfway through the release, r
    // = 0.5 gives 0.25.
    if (s < attack)
        return s / attack;
    if (s < length)
        return 1.0f;
    float r = 1.0f - (s - length) / release;
    return r > 0.0f ? r * r : 0.0f;
}

void add_stereo(Bus& bus, std::size_t i, float v, float pan)
{
    // Equal-power pan. At pan 0 both gains are about 0.707; at pan 1 left is 0 and right is 1. The
    // squares always sum to 1.
    bus.left[i] += v * std::sqrt(0.5f * (1.0f - pan));
    bus.right[i] += v * std::sqrt(0.5f * (1.0f + pan));
}

}  // namespace

void bus_resize(Bus& bus, std::size_t frames)
{
    bus.left.assign(frames, 0.0f);
    bus.right.assign(frames, 0.0f);
}

void bus_mix(Bus& into, const Bus& from, float gain)
{
    // Walks the length of `into`, so `from` must be at least that long.
    for (std::size_t i = 0; i < into.left.size(); ++i) {
        into.left[i] += gain * from.left[i];
        into.right[i] += gain * from.right[i];
    }
}

// MIDI 69 gives 440 Hz, and each 12 notes doubles it; 57 gives 220 Hz.
float note_hz(float midi_note) { return 440.0f * std::pow(2.0f, (midi_note - 69.0f) / 12.0f); }

void add_kick(Bus& bus, double t, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 0.6, first, end))
        return;
    // The phase is accumulated rather than computed as f·t because the frequency changes every
    // sample.
    double phase = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // The pitch starts at 46+120+40 = 206 Hz and falls toward 46 Hz, with the 40 Hz part gone
        // within a few milliseconds.
        float hz = 46.0f + 120.0f * std::exp(-s / 0.028f) + 40.0f * std::exp(-s / 0.006f);
        phase += hz / SAMPLE_RATE;
        float body = static_cast<float>(std::sin(2.0 * PI * phase));
        // The linear factor reaches zero at 0.6 s, exactly where frames_of cuts the hit off, so it
        // ends silent. The first 1.5 ms ramp avoids a step.
        float amp = std::min(1.0f, s / 0.0015f) * std::exp(-s / 0.32f) * (1.0f - s / 0.6f);
        float click = s < 0.004f ? 0.25f * noise() * (1.0f - s / 0.004f) : 0.0f;
        // tanh saturates the body. The click is a 4 ms noise burst fading linearly.
        float v = gain * std::tanh(1.4f * body * amp) + gain * click;
        bus.left[i] += v;
        bus.right[i] += v;
    }
}

void add_snare(Bus& bus, double t, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 0.35, first, end))
        return;
    // Filters are built per hit, so every hit starts from silent state.
    Svf tone_filter;
    tone_filter.set(4200.0f, 0.7f);
    HighPass hp(900.0f);
    double phase = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // The tone starts at 240 Hz and settles to 180 Hz.
        phase += (180.0f + 60.0f * std::exp(-s / 0.01f)) / SAMPLE_RATE;
        float tone = static_cast<float>(std::sin(2.0 * PI * phase)) * std::exp(-s / 0.05f);
        // The 900 Hz high-pass followed by the 4200 Hz low-pass leaves a band of noise.
        tone_filter.run(hp.run(noise()));
        float rattle = tone_filter.low * std::exp(-s / 0.11f);
        float v = gain * (0.55f * tone + 0.9f * rattle) * std::min(1.0f, s / 0.001f);
        add_stereo(bus, i, v, 0.05f);
    }
}

void add_hat(Bus& bus, double t, float gain, bool open)
{
    float decay = open ? 0.16f : 0.03f;
    std::size_t first, end;
    if (!frames_of(bus, t, open ? 0.6 : 0.15, first, end))
        return;
    // Two one-pole stages in series give a steeper cut below 6500 Hz than one.
    HighPass hp1(6500.0f), hp2(6500.0f);
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        float v = gain * hp2.run(hp1.run(noise())) * std::exp(-s / decay);
        // Open hats sit left and closed hats sit right.
        add_stereo(bus, i, v, open ? -0.3f : 0.3f);
    }
}

void add_crash(Bus& bus, double t, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 3.0, first, end))
        return;
    // Each side has its own filters and its own noise draws, so left and right are uncorrelated.
    // Left draws before right on every frame.
    HighPass l1(3500.0f), l2(3500.0f), r1(3500.0f), r2(3500.0f);
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // The crash fades to zero at the 3 s clip, with a 2 ms onset ramp.
        float env = gain * std::exp(-s / 0.9f) * (1.0f - s / 3.0f) * std::min(1.0f, s / 0.002f);
        bus.left[i] += env * l2.run(l1.run(noise()));
        bus.right[i] += env * r2.run(r1.run(noise()));
    }
}

void add_tom(Bus& bus, double t, float hz, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 0.45, first, end))
        return;
    double phase = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // The tom starts at 1.6 × hz and glides down to hz.
        phase += hz * (1.0f + 0.6f * std::exp(-s / 0.04f)) / SAMPLE_RATE;
        float v = gain * static_cast<float>(std::sin(2.0 * PI * phase)) * std::exp(-s / 0.16f) *
                  std::min(1.0f, s / 0.001f);
        add_stereo(bus, i, v, 0.0f);
    }
}

void add_impact(Bus& bus, double t, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 1.6, first, end))
        return;
    double phase = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // The impact falls from 75 Hz toward 30 Hz.
        phase += (30.0f + 45.0f * std::exp(-s / 0.3f)) / SAMPLE_RATE;
        float v = gain * static_cast<float>(std::sin(2.0 * PI * phase)) * std::exp(-s / 0.5f) *
                  std::min(1.0f, s / 0.003f) * (1.0f - s / 1.6f);
        bus.left[i] += v;
        bus.right[i] += v;
    }
}

void add_riser(Bus& bus, double t0, double t1, float gain)
{
    std::size_t first, end;
    double seconds = t1 - t0;
    if (!frames_of(bus, t0, seconds, first, end))
        return;
    Svf left_filter, right_filter;
    for (std::size_t i = first; i < end; ++i) {
        // x runs from 0 at t0 toward 1 at t1.
        float x = static_cast<float>((i - first) / (seconds * SAMPLE_RATE));
        // The filters are retuned once every 16 frames rather than every frame.
        if (((i - first) & 15) == 0) {
            // The cutoff sweeps from 300 Hz up to 300·25 = 7500 Hz. The right side is tuned 7%
            // higher so the two sides differ.
            float hz = 300.0f * std::pow(25.0f, x);
            left_filter.set(hz, 2.5f);
            right_filter.set(hz * 1.07f, 2.5f);
        }
        left_filter.run(noise());
        right_filter.run(noise());
        // The volume grows with x squared: one quarter at the halfway point.
        float env = gain * x * x;
        bus.left[i] += env * left_filter.band;
        bus.right[i] += env * right_filter.band;
    }
}

void add_bass(Bus& bus, double t, double length, int note, float brightness, float gain)
{
    const float release = 0.03f;
    std::size_t first, end;
    // The extra release time lets the note fade past `length` instead of stopping abruptly.
    if (!frames_of(bus, t, length + release, first, end))
        return;
    float dt = note_hz(static_cast<float>(note)) / SAMPLE_RATE;
    Saw saw;
    Svf filter;
    double sub_phase = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        if (((i - first) & 7) == 0)
            filter.set(120.0f + (200.0f + 900.0f * brightness) * std::exp(-s / 0.12f), 1.3f);
        filter.run(saw.next(dt));
        // The sub sine shares the saw's dt, so it sounds at the same pitch.
        sub_phase += dt;
        float sub = static_cast<float>(std::sin(2.0 * PI * sub_phase));
        float env = ahr(s, 0.004f, static_cast<float>(length), release);
        float v = gain * std::tanh(1.5f * (0.7f * filter.low + 0.6f * sub)) * env;
        bus.left[i] += v;
        bus.right[i] += v;
    }
}

void add_pad(Bus& bus, double t, double length, int note, float brightness, float gain)
{
    const float attack = 0.3f, release = 1.1f;
    std::size_t first, end;
    if (!frames_of(bus, t, length + release, first, end))
        return;
    float hz = note_hz(static_cast<float>(note));
    // Two saws per side, detuned differently left and right: the width of the pad.
    const float DETUNE_CENTS[4] = {-9.0f, 4.0f, -4.0f, 10.0f};
    Saw saws[4];
    float dts[4];
    for (int k = 0; k < 4; ++k) {
        // Random start phases keep the four saws from beginning in step. Each one also consumes a
        // noise draw.
        saws[k].phase = random_phase();
        // 2^(cents/1200) turns cents into a ratio; -9 cents is about 0.9948.
        dts[k] = hz * std::pow(2.0f, DETUNE_CENTS[k] / 1200.0f) / SAMPLE_RATE;
    }
    Svf lf, rf;
    // Brightness is squared: 0.5 gives 350 + 650 = 1000 Hz.
    float cutoff = 350.0f + 2600.0f * brightness * brightness;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        if (((i - first) & 15) == 0) {
            // A 0.25 Hz, ±15% wobble raises one side's cutoff while it lowers the other's.
            float wobble = 1.0f + 0.15f * std::sin(2.0f * static_cast<float>(PI) * 0.25f * s);
            lf.set(cutoff * wobble, 0.8f);
            rf.set(cutoff / wobble, 0.8f);
        }
        lf.run(saws[0].next(dts[0]) + saws[1].next(dts[1]));
        rf.run(saws[2].next(dts[2]) + saws[3].next(dts[3]));
        float env = gain * ahr(s, attack, static_cast<float>(length), release);
        bus.left[i] += env * lf.low;
        bus.right[i] += env * rf.low;
    }
}

void add_lead(Bus& bus, double t, double length, int note, float gain)
{
    const float release = 0.12f;
    std::size_t first, end;
    if (!frames_of(bus, t, length + release, first, end))
        return;
    float hz = note_hz(static_cast<float>(note));
    Saw a, b;
    Square sq;
    // An offset start phase keeps the two saws from beginning in phase.
    b.phase = 0.37f;
    Svf filter;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        // Vibrato is silent for 0.25 s, then fades in over 0.3 s to ±0.6% at 5.5 Hz.
        float vibrato = s > 0.25f ? 0.006f * std::min(1.0f, (s - 0.25f) / 0.3f) *
                                        std::sin(2.0f * static_cast<float>(PI) * 5.5f * s)
                                  : 0.0f;
        float dt = hz * (1.0f + vibrato) / SAMPLE_RATE;
        if (((i - first) & 7) == 0)
            filter.set(hz * 1.5f + 3200.0f * std::exp(-s / 0.22f) + 600.0f, 1.1f);
        // The saws are detuned ±0.35%, and the square sounds an octave below.
        filter.run(0.5f * a.next(dt * 1.0035f) + 0.5f * b.next(dt * 0.9965f) + 0.35f * sq.next(dt * 0.5f));
        float v = gain * filter.low * ahr(s, 0.008f, static_cast<float>(length), release);
        bus.left[i] += v;
        bus.right[i] += v;
    }
}

void add_pluck(Bus& bus, double t, int note, float brightness, float pan, float gain)
{
    std::size_t first, end;
    if (!frames_of(bus, t, 0.6, first, end))
        return;
    float dt = note_hz(static_cast<float>(note)) / SAMPLE_RATE;
    Saw saw;
    Square sq;
    Svf filter;
    for (std::size_t i = first; i < end; ++i) {
        float s = static_cast<float>(i - first) / SAMPLE_RATE;
        if (((i - first) & 7) == 0)
            filter.set(250.0f + 4500.0f * brightness * std::exp(-s / 0.09f), 1.4f);
        filter.run(0.6f * saw.next(dt) + 0.4f * sq.next(dt));
        // The linear factor silences the pluck exactly at its fixed 0.6 s clip.
        float v = gain * filter.low * std::exp(-s / 0.2f) * std::min(1.0f, s / 0.002f) * (1.0f - s / 0.6f);
        add_stereo(bus, i, v, pan);
    }
}

void add_ping_pong(const Bus& in, Bus& out, double delay_seconds, float feedback, float gain)
{
    // Frames before d get nothing. If d is at least the bus length, no echo is added.
    std::size_t d = static_cast<std::size_t>(delay_seconds * SAMPLE_RATE);
    std::size_t n = in.left.size();
    // Echoes alternate sides: left holds the odd repeats, right the even ones.
    std::vector<float> left(n, 0.0f), right(n, 0.0f);
    float damp_l = 0.0f, damp_r = 0.0f;
    for (std::size_t i = d; i < n; ++i) {
        float mono = 0.5f * (in.left[i - d] + in.right[i - d]);
        // The left side takes the delayed input plus the right side's echo. The right side takes
        // only the left side's echo. This makes echo k land on the left when k is odd. Each path
        // runs through a one-pole low-pass (0.35) that darkens every repeat.
        damp_l += 0.35f * ((mono + feedback * right[i - d]) - damp_l);
        damp_r += 0.35f * (feedback * left[i - d] - damp_r);
        left[i] = damp_l;
        right[i] = damp_r;
        // `out` must be at least as long as `in`.
        out.left[i] += gain * left[i];
        out.right[i] += gain * right[i];
    }
}

void add_reverb(const Bus& in, Bus& out, float gain)
{
    const int COMB_COUNT = 8;
    const int ALLPASS_COUNT = 4;
    const int COMB_LENGTHS[COMB_COUNT] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int ALLPASS_LENGTHS[ALLPASS_COUNT] = {556, 441, 341, 225};
    // The right side's delays are each 23 samples longer than the left's, which decorrelates the
    // two sides.
    const int STEREO_SPREAD = 23;
    const float FEEDBACK = 0.83f, DAMP = 0.3f;
    std::size_t n = in.left.size();
    for (int side = 0; side < 2; ++side) {
        const std::vector<float>& src = side == 0 ? in.left : in.right;
        std::vector<float>& dst = side == 0 ? out.left : out.right;
        int spread = side == 0 ? 0 : STEREO_SPREAD;
        // Each side gets fresh, zeroed delay lines, so the two channels are processed
        // independently.
        std::vector<float> combs[COMB_COUNT];
        std::size_t comb_pos[COMB_COUNT] = {};
        float comb_store[COMB_COUNT] = {};
        std::vector<float> allpasses[ALLPASS_COUNT];
        std::size_t allpass_pos[ALLPASS_COUNT] = {};
        for (int c = 0; c < COMB_COUNT; ++c)
            combs[c].assign(static_cast<std::size_t>(COMB_LENGTHS[c] + spread), 0.0f);
        for (int a = 0; a < ALLPASS_COUNT; ++a)
            allpasses[a].assign(static_cast<std::size_t>(ALLPASS_LENGTHS[a] + spread), 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            // The small input scale offsets the gain that eight summed combs with 0.83 feedback
            // build up.
            float x = 0.015f * src[i];
            float acc = 0.0f;
            for (int c = 0; c < COMB_COUNT; ++c) {
                float y = combs[c][comb_pos[c]];
                // A one-pole low-pass inside the feedback loop makes high frequencies die out
                // faster than low ones.
                comb_store[c] = y * (1.0f - DAMP) + comb_store[c] * DAMP;
                combs[c][comb_pos[c]] = x + comb_store[c] * FEEDBACK;
                if (++comb_pos[c] == combs[c].size())
                    comb_pos[c] = 0;
                acc += y;
            }
            for (int a = 0; a < ALLPASS_COUNT; ++a) {
                float b = allpasses[a][allpass_pos[a]];
                allpasses[a][allpass_pos[a]] = acc + b * 0.5f;
                // Each allpass stores the input plus half its delayed value and outputs the
                // delayed value minus the input. This smears the echoes in time without colouring
                // them much.
                acc = b - acc;
                if (++allpass_pos[a] == allpasses[a].size())
                    allpass_pos[a] = 0;
            }
            dst[i] += gain * acc;
        }
    }
}
