// The soundtrack's instruments and effects: each voice adds one note or hit into a stereo
// bus at a time in seconds; oscillators are band-limited (PolyBLEP), drums come from noise
// and pitched sines. Everything is deterministic: the noise has a fixed seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 44100;   // frames per second

// A stereo buffer of float samples (nominal range -1..1) covering the whole soundtrack.
struct Bus {
    std::vector<float> left;
    std::vector<float> right;
};

void bus_resize(Bus& bus, std::size_t frames);
// Adds `from` times `gain` into `into` (same length).
void bus_mix(Bus& into, const Bus& from, float gain);

// State of the one noise generator; restarted by make_soundtrack before rendering.
extern std::uint32_t synth_noise_state;

float note_hz(float midi_note);

// Drums. `gain` is linear, about 1 for a full hit.
void add_kick(Bus& bus, double t, float gain);
void add_snare(Bus& bus, double t, float gain);
void add_hat(Bus& bus, double t, float gain, bool open);
void add_crash(Bus& bus, double t, float gain);
void add_tom(Bus& bus, double t, float hz, float gain);
// A deep falling sine that marks a cut.
void add_impact(Bus& bus, double t, float gain);
// Filtered noise sweeping up from t0 to t1, growing louder.
void add_riser(Bus& bus, double t0, double t1, float gain);

// Pitched voices; `brightness` 0..1 opens the filter.
void add_bass(Bus& bus, double t, double length, int note, float brightness, float gain);
void add_pad(Bus& bus, double t, double length, int note, float brightness, float gain);
void add_lead(Bus& bus, double t, double length, int note, float gain);
// `pan` -1 (left) .. 1 (right).
void add_pluck(Bus& bus, double t, int note, float brightness, float pan, float gain);

// Effects: the wet signal of `in` is added to `out`.
// Ping-pong echo: the first repeat on the left, then alternating, each `feedback` quieter.
void add_ping_pong(const Bus& in, Bus& out, double delay_seconds, float feedback, float gain);
// A small hall (parallel combs into allpasses, decorrelated left and right).
void add_reverb(const Bus& in, Bus& out, float gain);
