// The soundtrack's score as data: the tempo grid, the sections (each starting at one of the
// show's moments), chords, drum, bass, arpeggio and melody patterns, and the special hits.
// The synthesiser in make_soundtrack.cpp reads only this.
#pragma once

constexpr double SCORE_BPM = 142.1;
constexpr double SCORE_BEAT_SECONDS = 60.0 / SCORE_BPM;
// Beat 0 of the grid, seconds: the mean offset that puts the show's anchored moments on
// their beats (each within 35 ms of the uniform 142.1 BPM grid).
constexpr double SCORE_BEAT_ZERO = 0.115832;
constexpr int STEPS_PER_BEAT = 4;   // sixteenth notes
constexpr int STEPS_PER_BAR = 16;

// The rendered file runs this long, seconds; the fade reaches silence at SCORE_SILENT_FROM.
constexpr double SCORE_LENGTH = 237.25;
constexpr double SCORE_FADE_FROM = 228.9;
constexpr double SCORE_SILENT_FROM = 237.0;

// A chord held for one bar: the bass root and four pad notes (MIDI note numbers).
struct Chord {
    int bass;
    int notes[4];
};

constexpr int PROGRESSION_LENGTH = 4;   // bars, one chord each
struct Progression {
    const char* name;
    Chord bars[PROGRESSION_LENGTH];
};

// One bar of drums, 16 steps per row: 'x' hit, 'o' soft hit, '.' nothing.
struct DrumPattern {
    const char* name;
    const char* kick;
    const char* snare;
    const char* hat;
    const char* open_hat;
};

// One bar of bass, 16 steps: 'x' root, 'o' root an octave up, '5' fifth, '-' hold, '.' rest.
struct BassPattern {
    const char* name;
    const char* steps;
};

// Arpeggio over the bar's chord: per sixteenth, an index 0-3 into the chord's notes,
// 4-7 the same an octave up, '.' rest.
struct ArpPattern {
    const char* name;
    const char* steps;
};

// Four bars of lead, one token per eighth note separated by spaces: a note name such as
// "E5" or "G#4" starts a note, "-" holds it, "." is a rest.
struct Melody {
    const char* name;
    const char* eighths;
};

// A stretch of music that begins exactly at one of the show's moments.
struct Section {
    const char* name;
    double start;          // seconds; the show's moment this section begins on
    int start_beat;        // beat of the grid that falls on `start`
    int progression;       // index into PROGRESSIONS
    int drums;             // index into DRUM_PATTERNS, 0 = no drums
    int bass;              // index into BASS_PATTERNS, 0 = no bass
    int arp;               // index into ARP_PATTERNS, 0 = no arpeggio
    int melody;            // index into MELODIES, 0 = no lead
    int melody_alt;        // played instead on every second four-bar turn, 0 = rest then
    float pad_level;       // 0..1
    float brightness;      // 0..1: filter opening of pads, bass and arpeggio
    bool build;            // snare roll and noise riser growing through the section
    bool fill;             // drum fill over the section's last two beats
};

constexpr int PROGRESSION_COUNT = 6;
constexpr int DRUM_PATTERN_COUNT = 8;
constexpr int BASS_PATTERN_COUNT = 5;
constexpr int ARP_PATTERN_COUNT = 3;
constexpr int MELODY_COUNT = 7;
constexpr int SECTION_COUNT = 18;
constexpr int FLASH_HIT_COUNT = 8;
constexpr int GREET_COUNT = 10;

extern const Progression PROGRESSIONS[PROGRESSION_COUNT];
extern const DrumPattern DRUM_PATTERNS[DRUM_PATTERN_COUNT];
extern const BassPattern BASS_PATTERNS[BASS_PATTERN_COUNT];
extern const ArpPattern ARP_PATTERNS[ARP_PATTERN_COUNT];
extern const Melody MELODIES[MELODY_COUNT];
extern const Section SECTIONS[SECTION_COUNT];
// Seconds: the starts of the eight white flashes before the cut into the cube lattice.
extern const double FLASH_HIT_TIMES[FLASH_HIT_COUNT];
// Seconds: the starts of the ten greets; crashes mark the nearest grid beats (392 + 8k).
extern const double GREET_TIMES[GREET_COUNT];
constexpr int GREET_FIRST_BEAT = 392;
constexpr int GREET_BEAT_SPACING = 8;

// Seconds at which a beat (fractional beats allowed) falls. The sections' (start_beat, start)
// pairs anchor the map, linear between anchors, so every section starts on its own beat at
// its own moment; before the first anchor and after the last it runs at SCORE_BPM.
double beat_time(double beat);
// The section playing at t seconds (0 before the first section starts).
int section_at(double t);
// Beats in a section (the last one runs to SCORE_LENGTH, rounded up to whole beats).
int section_beats(int section);
// MIDI note number of a name such as "C4", "G#4" or "Bb3"; -1 when it is not a note name.
int note_number(const char* name, int length);
