// make_soundtrack: plays the score (tools/score.cpp) through the synthesiser, masters it to
// about -14 LUFS with the true peak under -1 dBFS, and writes the show's MP3 into the folder
// given on the command line. Same bytes on every run: fixed seeds, no clock.
#include "core/sequencer/show_files.h"
#include "tools/score.h"
#include "tools/synth_master.h"
#include "tools/synth_voices.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Per-voice levels before mastering, linear.
constexpr float KICK_GAIN = 0.9f;
constexpr float SNARE_GAIN = 0.45f;
constexpr float HAT_GAIN = 0.22f;
constexpr float OPEN_HAT_GAIN = 0.14f;
constexpr float CRASH_GAIN = 0.22f;
constexpr float BASS_GAIN = 0.42f;
constexpr float PAD_GAIN = 0.075f;
constexpr float LEAD_GAIN = 0.2f;
constexpr float ARP_GAIN = 0.13f;
constexpr float RISER_GAIN = 0.3f;
constexpr float IMPACT_GAIN = 0.6f;
// How far the kick pushes pads, bass and arpeggio down (0..1), and how fast they recover.
constexpr float DUCK_DEPTH = 0.45f;
constexpr float DUCK_SECONDS = 0.11f;     // time constant
// A little above -14: the encoder's low-pass takes about 0.3 LU off the highs.
constexpr double TARGET_LUFS = -13.7;
constexpr float PEAK_CEILING_DB = -2.3f;  // leaves room for the encoder's overshoot

constexpr int KICK_CAPACITY = 1024;
double kick_times[KICK_CAPACITY];         // seconds
int kick_count = 0;

// Buses: drums stay dry; snares, pads, lead and arpeggio also feed the hall.
Bus drum_bus, snare_bus, bass_bus, pad_bus, lead_bus, arp_bus, fx_bus;

void kick(double t, float gain)
{
    add_kick(drum_bus, t, gain * KICK_GAIN);
    if (kick_count < KICK_CAPACITY)
        kick_times[kick_count++] = t;
}

float hit_gain(char c) { return c == 'x' ? 1.0f : c == 'o' ? 0.55f : 0.0f; }

// Melody tokens for one four-bar turn: a note number, HOLD or REST per eighth.
constexpr int EIGHTHS_PER_MELODY = 32;
constexpr int HOLD = -2;
constexpr int REST = -1;

bool parse_melody(const char* text, int eighths[EIGHTHS_PER_MELODY])
{
    int count = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        const char* token = p;
        while (*p && *p != ' ')
            ++p;
        int length = static_cast<int>(p - token);
        if (count == EIGHTHS_PER_MELODY)
            return false;
        if (length == 1 && *token == '-')
            eighths[count++] = HOLD;
        else if (length == 1 && *token == '.')
            eighths[count++] = REST;
        else if ((eighths[count++] = note_number(token, length)) < 0)
            return false;
    }
    for (; count < EIGHTHS_PER_MELODY; ++count)
        eighths[count] = REST;
    return true;
}

void render_melody(const Section& s, int melody, int first_step, int steps)
{
    if (melody == 0)
        return;
    int eighths[EIGHTHS_PER_MELODY];
    if (!parse_melody(MELODIES[melody].eighths, eighths)) {
        std::fprintf(stderr, "soundtrack: bad melody \"%s\"\n", MELODIES[melody].name);
        return;
    }
    for (int e = 0; e < EIGHTHS_PER_MELODY; ++e) {
        int step = first_step + 2 * e;
        if (step >= steps)
            break;
        if (eighths[e] < 0)
            continue;
        int length = 1;
        while (e + length < EIGHTHS_PER_MELODY && eighths[e + length] == HOLD)
            ++length;
        int end_step = std::min(step + 2 * length, steps);
        double t0 = beat_time(s.start_beat + step / 4.0);
        double t1 = beat_time(s.start_beat + end_step / 4.0);
        float gain = LEAD_GAIN * (eighths[e] > 80 ? 0.75f : 1.0f);
        add_lead(lead_bus, t0, 0.9 * (t1 - t0), eighths[e], gain);
    }
}

void render_section(int index)
{
    const Section& s = SECTIONS[index];
    const Progression& progression = PROGRESSIONS[s.progression];
    const DrumPattern& drums = DRUM_PATTERNS[s.drums];
    const char* bass = BASS_PATTERNS[s.bass].steps;
    const char* arp = ARP_PATTERNS[s.arp].steps;
    int steps = section_beats(index) * STEPS_PER_BEAT;
    auto step_time = [&](int step) { return beat_time(s.start_beat + static_cast<double>(step) / STEPS_PER_BEAT); };

    for (int step = 0; step < steps; ++step) {
        int bar = step / STEPS_PER_BAR;
        int pos = step % STEPS_PER_BAR;
        const Chord& chord = progression.bars[bar % PROGRESSION_LENGTH];
        double t = step_time(step);
        float progress = static_cast<float>(step) / static_cast<float>(steps);

        if (hit_gain(drums.kick[pos]) > 0.0f)
            kick(t, hit_gain(drums.kick[pos]));
        bool in_fill = s.fill && step >= steps - 8;
        if (in_fill) {
            add_snare(snare_bus, t, SNARE_GAIN * (0.3f + 0.09f * static_cast<float>(step - (steps - 8))));
        } else if (s.build && s.drums != 0) {
            int every = progress < 0.5f ? 4 : progress < 0.75f ? 2 : 1;
            if (step % every == 0)
                add_snare(snare_bus, t, SNARE_GAIN * (0.25f + 0.6f * progress));
        } else if (hit_gain(drums.snare[pos]) > 0.0f) {
            add_snare(snare_bus, t, SNARE_GAIN * hit_gain(drums.snare[pos]));
        }
        if (hit_gain(drums.hat[pos]) > 0.0f)
            add_hat(drum_bus, t, HAT_GAIN * hit_gain(drums.hat[pos]), false);
        if (hit_gain(drums.open_hat[pos]) > 0.0f)
            add_hat(drum_bus, t, OPEN_HAT_GAIN * hit_gain(drums.open_hat[pos]), true);

        char b = bass[pos];
        if (b == 'x' || b == 'o' || b == '5') {
            int note = chord.bass + (b == 'o' ? 12 : b == '5' ? 7 : 0);
            int length = 1;
            while (pos + length < STEPS_PER_BAR && bass[pos + length] == '-')
                ++length;
            int end_step = std::min(step + length, steps);
            add_bass(bass_bus, t, 0.85 * (step_time(end_step) - t), note, s.brightness, BASS_GAIN);
        }

        char a = arp[pos];
        if (a >= '0' && a <= '7') {
            int k = a - '0';
            int note = chord.notes[k % 4] + 12 * (k / 4) + 12;
            add_pluck(arp_bus, t, note, s.brightness, (step % 2) ? 0.4f : -0.4f, ARP_GAIN);
        }
    }

    for (int bar = 0; bar * STEPS_PER_BAR < steps; ++bar) {
        const Chord& chord = progression.bars[bar % PROGRESSION_LENGTH];
        double t0 = step_time(bar * STEPS_PER_BAR);
        double t1 = step_time(std::min((bar + 1) * STEPS_PER_BAR, steps));
        for (int note : chord.notes)
            add_pad(pad_bus, t0, t1 - t0, note, s.brightness, PAD_GAIN * s.pad_level);
    }

    const int steps_per_turn = PROGRESSION_LENGTH * STEPS_PER_BAR;
    for (int turn = 0; turn * steps_per_turn < steps; ++turn)
        render_melody(s, turn % 2 == 0 ? s.melody : s.melody_alt, turn * steps_per_turn, steps);
}

// Cymbals at section changes that bring drums, and at every greet on the beat grid.
void render_crashes()
{
    constexpr int CRASH_CAPACITY = SECTION_COUNT + GREET_COUNT;
    double times[CRASH_CAPACITY];
    int count = 0;
    for (int i = 1; i < SECTION_COUNT; ++i)
        if (SECTIONS[i].drums != 0)
            times[count++] = SECTIONS[i].start;
    for (int g = 0; g < GREET_COUNT; ++g) {
        double t = beat_time(GREET_FIRST_BEAT + g * GREET_BEAT_SPACING);
        bool known = false;
        for (int i = 0; i < count; ++i)
            known = known || std::fabs(times[i] - t) < 0.05;
        if (!known)
            times[count++] = t;
    }
    for (int i = 0; i < count; ++i)
        add_crash(fx_bus, times[i], CRASH_GAIN);
}

// Risers across each run of build sections, and an impact where the run ends.
void render_builds()
{
    for (int i = 0; i < SECTION_COUNT; ++i) {
        if (!SECTIONS[i].build || (i + 1 < SECTION_COUNT && SECTIONS[i + 1].build))
            continue;
        int first = i;
        while (first > 0 && SECTIONS[first - 1].build)
            --first;
        int end_beat = SECTIONS[i].start_beat + section_beats(i);
        double t0 = std::max(SECTIONS[first].start, beat_time(end_beat - 8));
        double t1 = beat_time(end_beat);
        add_riser(fx_bus, t0, t1, RISER_GAIN);
        add_impact(drum_bus, t1, IMPACT_GAIN);
    }
}

// The eight hits under the white flashes before the cut: toms climbing, snares and a
// chord stab, each louder than the last.
void render_flash_hits()
{
    const Chord& chord = PROGRESSIONS[SECTIONS[section_at(FLASH_HIT_TIMES[0])].progression].bars[0];
    for (int k = 0; k < FLASH_HIT_COUNT; ++k) {
        double t = FLASH_HIT_TIMES[k];
        float rise = 0.55f + 0.065f * static_cast<float>(k);
        add_tom(snare_bus, t, 90.0f * std::pow(2.0f, static_cast<float>(k) / 7.0f), 0.9f * rise);
        add_snare(snare_bus, t, 1.3f * SNARE_GAIN * rise);
        kick(t, 0.8f * rise);
        for (int note : chord.notes)
            add_pluck(arp_bus, t, note + 12, 0.9f, 0.0f, 1.2f * ARP_GAIN * rise);
    }
}

// Pads, bass and arpeggio breathe with the kick.
void duck_under_kicks(std::size_t frames)
{
    std::vector<float> duck(frames, 1.0f);
    std::size_t span = static_cast<std::size_t>(4.0f * DUCK_SECONDS * SAMPLE_RATE);
    for (int k = 0; k < kick_count; ++k) {
        std::size_t first = static_cast<std::size_t>(std::llround(kick_times[k] * SAMPLE_RATE));
        for (std::size_t i = first; i < frames && i < first + span; ++i) {
            float s = static_cast<float>(i - first) / SAMPLE_RATE;
            float g = 1.0f - DUCK_DEPTH * std::exp(-s / DUCK_SECONDS) * std::min(1.0f, s / 0.005f + 0.3f);
            duck[i] = std::min(duck[i], g);
        }
    }
    Bus* ducked[3] = {&pad_bus, &bass_bus, &arp_bus};
    for (Bus* bus : ducked)
        for (std::size_t i = 0; i < frames; ++i) {
            bus->left[i] *= duck[i];
            bus->right[i] *= duck[i];
        }
}

void fade_out(Bus& bus)
{
    for (std::size_t i = 0; i < bus.left.size(); ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        if (t < SCORE_FADE_FROM)
            continue;
        double x = (t - SCORE_FADE_FROM) / (SCORE_SILENT_FROM - SCORE_FADE_FROM);
        float g = x >= 1.0 ? 0.0f : static_cast<float>(0.5 * (1.0 + std::cos(3.14159265358979323846 * x)));
        bus.left[i] *= g;
        bus.right[i] *= g;
    }
}

void scale(Bus& bus, float gain)
{
    for (std::size_t i = 0; i < bus.left.size(); ++i) {
        bus.left[i] *= gain;
        bus.right[i] *= gain;
    }
}

// libebur128's reading of a bus; false, with a tagged line, when there is none to aim at
// (a silent mix has no loudness that a gain could bring to the target).
bool measure(const Bus& bus, bool everything, Loudness& out)
{
    if (measure_loudness(bus, everything, out) && std::isfinite(out.integrated))
        return true;
    std::fprintf(stderr, "soundtrack: cannot measure the mix's loudness\n");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "soundtrack: usage: make_soundtrack <output folder>\n");
        return 2;
    }
    std::string path = std::string(argv[1]) + "/" + MUSIC_FILE_NAME;
    // Fail before the long synthesis rather than after it.
    if (access(argv[1], W_OK) != 0) {
        std::fprintf(stderr, "soundtrack: cannot write into %s\n", argv[1]);
        return 1;
    }

    std::size_t frames = static_cast<std::size_t>(std::ceil(SCORE_LENGTH * SAMPLE_RATE));
    Bus* buses[7] = {&drum_bus, &snare_bus, &bass_bus, &pad_bus, &lead_bus, &arp_bus, &fx_bus};
    for (Bus* bus : buses)
        bus_resize(*bus, frames);
    synth_noise_state = 0x9E3779B9u;
    kick_count = 0;

    for (int i = 0; i < SECTION_COUNT; ++i)
        render_section(i);
    render_crashes();
    render_builds();
    render_flash_hits();
    duck_under_kicks(frames);

    Bus mix;
    bus_resize(mix, frames);
    bus_mix(mix, drum_bus, 1.0f);
    bus_mix(mix, snare_bus, 1.0f);
    bus_mix(mix, bass_bus, 1.0f);
    bus_mix(mix, pad_bus, 1.0f);
    bus_mix(mix, lead_bus, 1.0f);
    bus_mix(mix, arp_bus, 1.0f);
    bus_mix(mix, fx_bus, 1.0f);

    Bus send;
    bus_resize(send, frames);
    bus_mix(send, lead_bus, 1.0f);
    bus_mix(send, arp_bus, 0.7f);
    add_ping_pong(send, mix, 0.75 * SCORE_BEAT_SECONDS, 0.45f, 0.35f);
    bus_mix(send, pad_bus, 0.6f);
    bus_mix(send, snare_bus, 0.6f);
    add_reverb(send, mix, 0.9f);
    fade_out(mix);

    // Loudness to the target, then peaks under the ceiling; limiting costs a little
    // loudness, so a second pass makes it up from the unlimited mix. The second pass's
    // reading is the one reported.
    float ceiling = std::pow(10.0f, PEAK_CEILING_DB / 20.0f);
    Loudness measured;
    if (!measure(mix, false, measured))
        return 1;
    double gain = std::pow(10.0, (TARGET_LUFS - measured.integrated) / 20.0);
    Bus mastered;
    for (int pass = 0; pass < 2; ++pass) {
        mastered = mix;
        scale(mastered, static_cast<float>(gain));
        limit_peaks(mastered, ceiling);
        if (!measure(mastered, pass == 1, measured))
            return 1;
        gain *= std::pow(10.0, (TARGET_LUFS - measured.integrated) / 20.0);
    }

    if (!encode_mp3(mastered, path.c_str())) {
        std::fprintf(stderr, "soundtrack: cannot write %s\n", path.c_str());
        return 1;
    }
    std::fprintf(stderr, "soundtrack: wrote %s (%.1f LUFS, true peak %.1f dBTP, range %.1f LU)\n", path.c_str(),
                 measured.integrated, 20.0 * std::log10(std::max(measured.true_peak, 1e-9)), measured.range);
    return 0;
}
