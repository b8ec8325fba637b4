// The soundtrack's score: A minor at 142.1 BPM, eighteen sections that change at the show's
// moments, with their chords, grooves and tunes, and the tempo map that anchors them.
#include "tools/score.h"

#include <cmath>

namespace {

constexpr Chord AM7 = {33, {57, 60, 64, 67}};
constexpr Chord FMAJ7 = {29, {53, 57, 60, 64}};
constexpr Chord CMAJ = {36, {55, 60, 64, 67}};
constexpr Chord GMAJ = {31, {55, 59, 62, 67}};
constexpr Chord EMAJ = {28, {56, 59, 64, 68}};
constexpr Chord EM7 = {28, {55, 59, 62, 64}};
constexpr Chord DM7 = {38, {53, 57, 60, 62}};
constexpr Chord ESUS4 = {28, {57, 59, 64, 69}};
constexpr Chord BBMAJ7 = {34, {53, 57, 62, 65}};

}  // namespace

// The order of entries is their index, which the sections' progression field and the legend above
// SECTIONS rely on; each progression is four bars, one chord per bar, so it cycles every sixteen
// beats.
const Progression PROGRESSIONS[PROGRESSION_COUNT] = {
    {"main", {AM7, FMAJ7, CMAJ, GMAJ}},
    {"drive", {AM7, GMAJ, FMAJ7, EMAJ}},
    {"wide", {FMAJ7, GMAJ, EM7, AM7}},
    {"break", {FMAJ7, EM7, DM7, ESUS4}},
    {"dark", {DM7, AM7, BBMAJ7, EMAJ}},
    {"dominant", {EMAJ, EMAJ, EMAJ, EMAJ}},
};

// Rows are kick, snare, closed hat and open hat, each sixteen characters, one per sixteenth of the
// bar; entry 0 is all rests so that drums 0 plays nothing.
const DrumPattern DRUM_PATTERNS[DRUM_PATTERN_COUNT] = {
    {"none", "................", "................", "................", "................"},
    {"pulse", "x...x...x...x...", "................", "..o...o...o...o.", "................"},
    {"main", "x...x...x...x...", "....x.......x...", "o...o...o...o...", "..x...x...x...x."},
    {"groove", "x...x...x...x..o", "....x.......x.o.", "xo.oxo.oxo.oxo.o", "..x...x...x...x."},
    {"halftime", "x.........x.....", "........x.......", "x.o.x.o.x.o.x.o.", "................"},
    {"build", "x...x...x...x...", "................", "o.o.o.o.o.o.o.o.", "..x...x...x...x."},
    {"drive", "x...x...x...x...", "....x.......x...", "xoxoxoxoxoxoxoxo", "..x...x...x...x."},
    {"particles", "x.......x.......", "................", "..o...o...o...o.", "................"},
};

// Every row is sixteen characters long; the "rolling" row ends on a '5', a fifth on the bar's last
// sixteenth.
const BassPattern BASS_PATTERNS[BASS_PATTERN_COUNT] = {
    {"none", "................"},
    {"offbeat", "..x-..x-..x-..x-"},
    {"rolling", ".xxo.xxx.xxo.xx5"},
    {"long", "x---------------"},
    {"sync", "x--x--x-.x--x-o-"},
};

// In "leap" the digits 4 to 7 play the same chord notes an octave up, so one bar spans two
// octaves.
const ArpPattern ARP_PATTERNS[ARP_PATTERN_COUNT] = {
    {"none", "................"},
    {"climb", "0123432101234321"},
    {"leap", "0.4.2.6.1.5.2.6."},
};

// Each non-empty tune has 32 tokens, four bars of eight eighths; the double spaces only mark bar
// lines. Entry 0 is an empty string for sections without a lead.
const Melody MELODIES[MELODY_COUNT] = {
    {"none", ""},
    {"main",  // over Am7 Fmaj7 C G
     "E5 - - D5 C5 - D5 E5  - - A4 - C5 - D5 -  E5 - G5 - E5 D5 C5 -  D5 - - - B4 - D5 ."},
    {"drive",  // over Am7 G Fmaj7 E
     "A5 - G5 E5 - - C5 D5  E5 - D5 B4 - - G4 B4  C5 - A4 C5 F5 - E5 C5  B4 - G#4 - B4 - E5 ."},
    {"wide",  // over Fmaj7 G Em7 Am7
     "C6 - - - - - A5 -  B5 - - - D6 - - -  G5 - - - E5 - B5 -  A5 - - - - - . ."},
    {"break",  // over Fmaj7 Em7 Dm7 Esus4
     "E5 - - - C5 - - -  D5 - - - B4 - - -  A4 - C5 - F5 - E5 -  E5 - - - - - . ."},
    {"answer",  // over Am7 Fmaj7 C G, answering "main"
     "A5 - G5 - E5 - C5 -  F5 - E5 - C5 - A4 -  G5 - - E5 - G5 C6 -  B5 - - A5 G5 - D5 ."},
    {"farewell",  // over Fmaj7 G Em7 Am7
     "A4 - C5 - E5 - - -  D5 - - B4 - - G4 -  B4 - - - E5 - G5 -  A5 - - - - - . ."},
};

// Progressions: 0 main, 1 drive, 2 wide, 3 break, 4 dark, 5 dominant.
// Drums: 0 none, 1 pulse, 2 main, 3 groove, 4 halftime, 5 build, 6 drive, 7 particles.
// Bass: 0 none, 1 offbeat, 2 rolling, 3 long, 4 sync. Arps: 0 none, 1 climb, 2 leap.
// Melodies: 0 none, 1 main, 2 drive, 3 wide, 4 break, 5 answer, 6 farewell.
const Section SECTIONS[SECTION_COUNT] = {
    // name           start       beat prog drum bass arp mel alt  pad    bright build  fill
    {"intro",         0.115832,     0,  0,   0,   3,   1,  0,  0, 0.90f, 0.30f, false, true},
    {"chain",         17.85,       42,  0,   2,   1,   0,  0,  0, 0.70f, 0.55f, false, true},
    {"plane",         50.765507,  120,  0,   3,   2,   2,  1,  5, 0.60f, 0.80f, false, true},
    {"author_logo",   64.27,      152,  2,   4,   4,   1,  3,  0, 0.90f, 0.50f, false, false},
    {"event_logo",    71.05,      168,  1,   2,   1,   2,  2,  0, 0.70f, 0.70f, false, true},
    {"wide_view",     91.35,      216,  2,   4,   4,   1,  3,  6, 1.00f, 0.60f, false, false},
    {"fog_pull",      104.89,     248,  4,   5,   1,   1,  0,  0, 0.80f, 0.45f, true,  false},
    {"flashes",       116.68,     276,  5,   0,   0,   0,  0,  0, 0.60f, 0.60f, true,  false},
    {"lattice",       118.32,     280,  1,   6,   2,   2,  2,  0, 0.70f, 1.00f, false, false},
    {"lattice_slow",  131.87,     312,  1,   4,   4,   1,  0,  0, 0.90f, 0.60f, false, false},
    {"lattice_fast",  135.22,     320,  0,   6,   2,   2,  1,  0, 0.60f, 1.00f, false, false},
    {"lattice_mid",   138.6,      328,  0,   3,   1,   2,  0,  0, 0.70f, 0.80f, false, false},
    {"lattice_back",  142.0,      336,  1,   6,   2,   2,  2,  0, 0.70f, 1.00f, false, true},
    {"still",         145.36,     344,  3,   0,   3,   0,  4,  0, 1.00f, 0.35f, false, false},
    {"particles",     152.13,     360,  3,   7,   1,   2,  0,  0, 0.80f, 0.50f, true,  true},
    {"waves",         158.85,     376,  0,   2,   2,   1,  0,  0, 0.70f, 0.80f, false, true},
    {"greets",        165.656342, 392,  0,   3,   2,   2,  1,  5, 0.70f, 1.00f, false, true},
    {"credits",       212.95845,  504,  2,   1,   3,   1,  6,  3, 0.90f, 0.50f, false, false},
};

// The first hit coincides with the start of the "flashes" section, 116.68 s.
const double FLASH_HIT_TIMES[FLASH_HIT_COUNT] = {
    116.68, 116.82, 117.01, 117.20, 117.39, 117.55, 117.75, 117.94,
};

// The first greet time is the start of the "greets" section, whose start_beat 392 equals
// GREET_FIRST_BEAT.
const double GREET_TIMES[GREET_COUNT] = {
    165.656342, 168.990097, 172.373886, 175.774368, 179.158173,
    182.508636, 185.959076, 189.276321, 192.643341, 195.956573,
};

double beat_time(double beat)
{
    const Section& first = SECTIONS[0];
    // Before the first anchor the grid runs at SCORE_BPM; beat 0 gives 0.115832 s, which is
    // SCORE_BEAT_ZERO, and beat -1 gives about 0.116 - 0.422 = -0.306 s.
    if (beat <= first.start_beat)
        return first.start + (beat - first.start_beat) * SCORE_BEAT_SECONDS;
    // Finds the pair of neighbouring anchors around the beat and interpolates linearly. Beat 21
    // lies between intro (0, 0.115832) and chain (42, 17.85): 0.115832 + 21 * 17.734168 / 42 =
    // 8.982916 s. The division needs start_beat to rise strictly from each section to the next, as
    // the table does.
    for (int i = 0; i + 1 < SECTION_COUNT; ++i) {
        const Section& a = SECTIONS[i];
        const Section& b = SECTIONS[i + 1];
        if (beat < b.start_beat)
            return a.start + (beat - a.start_beat) * (b.start - a.start) / (b.start_beat - a.start_beat);
    }
    // From beat 504 onward the map runs at the steady tempo again.
    const Section& last = SECTIONS[SECTION_COUNT - 1];
    return last.start + (beat - last.start_beat) * SCORE_BEAT_SECONDS;
}

int section_at(double t)
{
    // Keeps the last section whose start is at or before t, which gives the right answer only
    // because the starts ascend. A time exactly on a start belongs to the new section, and any
    // time before 0.115832 falls back to section 0.
    int found = 0;
    for (int i = 0; i < SECTION_COUNT; ++i)
        if (t >= SECTIONS[i].start)
            found = i;
    return found;
}

int section_beats(int section)
{
    // For all but the last section this is the gap between anchor beats; for example, section 0
    // has 42 beats. The argument must lie in 0..SECTION_COUNT-1.
    if (section + 1 < SECTION_COUNT)
        return SECTIONS[section + 1].start_beat - SECTIONS[section].start_beat;
    const Section& last = SECTIONS[section];
    // (237.25 - 212.95845) / 0.4222 is about 57.5, so the credits get 58 beats.
    return static_cast<int>(std::ceil((SCORE_LENGTH - last.start) / SCORE_BEAT_SECONDS));
}

int note_number(const char* name, int length)
{
    // Semitones above C within an octave, indexed by letter from A.
    static const int LETTER_SEMITONES[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (length < 2 || name[0] < 'A' || name[0] > 'G')
        return -1;
    int semitone = LETTER_SEMITONES[name[0] - 'A'];
    int i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one octave digit must remain and be the last character, so "C10" and "C#" give -1.
    if (i != length - 1 || name[i] < '0' || name[i] > '9')
        return -1;
    // Octave n starts at 12 * (n + 1), so C4 is 60 and "G#4" is 12 * 5 + 8 = 68; a flat can cross
    // the octave, so "Cb4" gives 59.
    return 12 * (name[i] - '0' + 1) + semitone;
}
