// Tests of the soundtrack: the score's sections start at the show's moments on the beat
// grid, and the generated MP3 decodes to the whole show in stereo at the agreed loudness,
// with the same bytes on every run.
#include "core/sequencer/show_files.h"
#include "tools/score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs a shell command and returns what it printed on stdout.
std::string run(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under /tmp, removed with its contents when the object goes.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char name[] = "/tmp/soundtrack_test_XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~TempFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

int section_named(const char* name)
{
    for (int i = 0; i < SECTION_COUNT; ++i)
        if (std::strcmp(SECTIONS[i].name, name) == 0)
            return i;
    return -1;
}

}  // namespace

/// \brief Each of the show's moments starts a section, on its beat, and the tempo map puts
/// that beat exactly there; the moment lies close to the uniform 142.1 BPM grid.
TEST(SoundtrackScore, SectionsStartAtTheShowsMoments)
{
    struct Moment {
        const char* section;
        double time;   // seconds
        int beat;
        double off_grid;   // seconds: how far the moment may lie from the uniform grid
    };
    const Moment MOMENTS[] = {
        {"chain", 17.85, 42, 0.035},
        {"plane", 50.765507, 120, 0.035},
        {"author_logo", 64.27, 152, 0.035},
        {"event_logo", 71.05, 168, 0.035},
        {"wide_view", 91.35, 216, 0.035},
        {"fog_pull", 104.89, 248, 0.07},
        {"flashes", 116.68, 276, 0.035},
        {"lattice", 118.32, 280, 0.035},
        {"lattice_slow", 131.87, 312, 0.035},
        {"lattice_fast", 135.22, 320, 0.035},
        {"lattice_mid", 138.6, 328, 0.035},
        {"lattice_back", 142.0, 336, 0.035},
        {"still", 145.36, 344, 0.035},
        {"particles", 152.13, 360, 0.035},
        {"waves", 158.85, 376, 0.035},
        {"greets", 165.656342, 392, 0.035},
        {"credits", 212.95845, 504, 0.035},
    };
    for (const Moment& m : MOMENTS) {
        SCOPED_TRACE(m.section);
        int i = section_named(m.section);
        ASSERT_GE(i, 1);
        EXPECT_EQ(SECTIONS[i].start, m.time);
        EXPECT_EQ(SECTIONS[i].start_beat, m.beat);
        EXPECT_NEAR(beat_time(m.beat), m.time, 1e-9);
        EXPECT_NEAR(m.time, SCORE_BEAT_ZERO + m.beat * SCORE_BEAT_SECONDS, m.off_grid);
        // The section takes over at its moment, not a sample earlier.
        EXPECT_EQ(section_at(std::nextafter(m.time, 0.0)), i - 1);
        EXPECT_EQ(section_at(m.time), i);
    }
}

/// \brief Sections follow each other in time and in beats, the tempo between them stays
/// near 142.1 BPM, the music starts on beat 0 and runs past the end of the show.
TEST(SoundtrackScore, SectionsCoverTheShowAtOneTempo)
{
    EXPECT_NEAR(SECTIONS[0].start, 0.11, 0.02);
    EXPECT_EQ(SECTIONS[0].start_beat, 0);
    for (int i = 1; i < SECTION_COUNT; ++i) {
        SCOPED_TRACE(SECTIONS[i].name);
        ASSERT_GT(SECTIONS[i].start_beat, SECTIONS[i - 1].start_beat);
        double seconds_per_beat = (SECTIONS[i].start - SECTIONS[i - 1].start) /
                                  (SECTIONS[i].start_beat - SECTIONS[i - 1].start_beat);
        // The flash fill is four beats into the cut, squeezed by the script's rounding.
        double tolerance = std::strcmp(SECTIONS[i - 1].name, "flashes") == 0 ? 0.03 : 0.015;
        EXPECT_NEAR(seconds_per_beat / SCORE_BEAT_SECONDS, 1.0, tolerance);
    }
    int last = SECTION_COUNT - 1;
    EXPECT_GE(beat_time(SECTIONS[last].start_beat + section_beats(last)), SCORE_LENGTH);
    EXPECT_GE(SCORE_LENGTH, 237.2);
    EXPECT_LE(SCORE_SILENT_FROM, 237.12);
    EXPECT_GT(SCORE_FADE_FROM, SECTIONS[last].start);
}

/// \brief The ten greets fall on every eighth beat from beat 392. The script's greets were
/// tapped by hand: on the grid from 165.66 s to 212.96 s the last one comes 108 ms early.
TEST(SoundtrackScore, GreetsFallOnEveryEighthBeat)
{
    for (int g = 0; g < GREET_COUNT; ++g)
        EXPECT_NEAR(beat_time(GREET_FIRST_BEAT + g * GREET_BEAT_SPACING), GREET_TIMES[g], 0.12) << g;
    EXPECT_EQ(GREET_TIMES[0], SECTIONS[section_named("greets")].start);
}

/// \brief The eight hits start with the eight white flashes, inside the flash section,
/// before the cut at 118.32 s.
TEST(SoundtrackScore, FlashHitsStartWithTheFlashes)
{
    const double FLASH_WINDOW_STARTS[FLASH_HIT_COUNT] = {116.68, 116.82, 117.01, 117.20,
                                                         117.39, 117.55, 117.75, 117.94};
    int flashes = section_named("flashes");
    for (int k = 0; k < FLASH_HIT_COUNT; ++k) {
        EXPECT_EQ(FLASH_HIT_TIMES[k], FLASH_WINDOW_STARTS[k]) << k;
        EXPECT_EQ(section_at(FLASH_HIT_TIMES[k]), flashes) << k;
    }
}

/// \brief Every pattern has one character per sixteenth of a bar, every melody 32 eighths
/// of valid notes, and every section names patterns that exist.
TEST(SoundtrackScore, PatternsAreWellFormed)
{
    for (const DrumPattern& d : DRUM_PATTERNS) {
        SCOPED_TRACE(d.name);
        for (const char* row : {d.kick, d.snare, d.hat, d.open_hat})
            EXPECT_EQ(std::strlen(row), static_cast<std::size_t>(STEPS_PER_BAR));
    }
    for (const BassPattern& b : BASS_PATTERNS)
        EXPECT_EQ(std::strlen(b.steps), static_cast<std::size_t>(STEPS_PER_BAR)) << b.name;
    for (const ArpPattern& a : ARP_PATTERNS)
        EXPECT_EQ(std::strlen(a.steps), static_cast<std::size_t>(STEPS_PER_BAR)) << a.name;
    for (int m = 1; m < MELODY_COUNT; ++m) {
        SCOPED_TRACE(MELODIES[m].name);
        int tokens = 0;
        for (const char* p = MELODIES[m].eighths; *p;) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            const char* token = p;
            while (*p && *p != ' ')
                ++p;
            int length = static_cast<int>(p - token);
            ++tokens;
            if (!(length == 1 && (*token == '-' || *token == '.'))) {
                EXPECT_GE(note_number(token, length), 0) << std::string(token, p);
            }
        }
        EXPECT_EQ(tokens, 32);
    }
    for (const Section& s : SECTIONS) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.progression >= 0 && s.progression < PROGRESSION_COUNT);
        EXPECT_TRUE(s.drums >= 0 && s.drums < DRUM_PATTERN_COUNT);
        EXPECT_TRUE(s.bass >= 0 && s.bass < BASS_PATTERN_COUNT);
        EXPECT_TRUE(s.arp >= 0 && s.arp < ARP_PATTERN_COUNT);
        EXPECT_TRUE(s.melody >= 0 && s.melody < MELODY_COUNT);
        EXPECT_TRUE(s.melody_alt >= 0 && s.melody_alt < MELODY_COUNT);
    }
}

TEST(SoundtrackScore, NoteNames)
{
    struct Case {
        const char* name;
        int note;
    };
    const Case CASES[] = {{"C4", 60}, {"A4", 69}, {"G#4", 68}, {"Bb3", 58}, {"E5", 76},
                          {"C-1", -1}, {"H4", -1}, {"C", -1}, {"C#", -1}, {"A44", -1}};
    for (const Case& c : CASES)
        EXPECT_EQ(note_number(c.name, static_cast<int>(std::strlen(c.name))), c.note) << c.name;
}

/// \brief The file the build made decodes as 44.1 kHz stereo MP3 at 192 kbit/s CBR, to at
/// least the show's 237.12 s, with sound in both channels all through (and not the same
/// in both), and silence at the end.
TEST(SoundtrackFile, DecodesToTheWholeShowInStereo)
{
    const std::string file = std::string(SOUNDTRACK_FOLDER) + "/" + MUSIC_FILE_NAME;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::string info = run("ffprobe -v error -select_streams a:0 -show_entries "
                           "stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1 '" + file + "'");
    EXPECT_NE(info.find("codec_name=mp3"), std::string::npos) << info;
    EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << info;
    EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
    EXPECT_NE(info.find("bit_rate=192000"), std::string::npos) << info;

    std::string pcm = run("ffmpeg -v error -i '" + file + "' -f s16le -acodec pcm_s16le -");
    const std::size_t frames = pcm.size() / 4;
    ASSERT_GE(frames, static_cast<std::size_t>(237.12 * 44100));
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());

    // RMS (full scale = 1) of left, right and their difference over [from, to) seconds.
    auto rms = [&](double from, double to, double out[3]) {
        double sum[3] = {0.0, 0.0, 0.0};
        std::size_t a = static_cast<std::size_t>(from * 44100), b = std::min(frames, static_cast<std::size_t>(to * 44100));
        for (std::size_t i = a; i < b; ++i) {
            double l = samples[2 * i] / 32768.0, r = samples[2 * i + 1] / 32768.0;
            sum[0] += l * l;
            sum[1] += r * r;
            sum[2] += (l - r) * (l - r);
        }
        for (int k = 0; k < 3; ++k)
            out[k] = std::sqrt(sum[k] / static_cast<double>(b > a ? b - a : 1));
    };
    // No dropout anywhere from the first second to the last second of the fade.
    for (double t = 1.0; t < 236.0; t += 1.0) {
        double level[3];
        rms(t, t + 1.0, level);
        EXPECT_GT(level[0], 0.003) << "left silent at " << t << " s";
        EXPECT_GT(level[1], 0.003) << "right silent at " << t << " s";
    }
    double whole[3];
    rms(0.0, 237.12, whole);
    EXPECT_GT(whole[2], 0.05 * whole[0]) << "left and right are the same";
    double tail[3];
    rms(237.12, static_cast<double>(frames) / 44100, tail);
    EXPECT_LT(tail[0], 0.001);
    EXPECT_LT(tail[1], 0.001);
}

/// \brief Integrated loudness about -14 LUFS and true peak at or under -1 dBFS, as ffmpeg's
/// EBU R128 meter reads the file.
TEST(SoundtrackFile, LoudnessAndTruePeakWithinBounds)
{
    const std::string file = std::string(SOUNDTRACK_FOLDER) + "/" + MUSIC_FILE_NAME;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::string report = run("ffmpeg -hide_banner -nostats -i '" + file +
                             "' -af ebur128=peak=true:framelog=verbose -f null - 2>&1");
    std::size_t i = report.find("Integrated loudness:");
    std::size_t p = report.find("True peak:");
    ASSERT_EQ(report.find("Error"), std::string::npos) << report;
    ASSERT_NE(i, std::string::npos) << report;
    ASSERT_NE(p, std::string::npos) << report;
    double lufs = std::atof(report.c_str() + report.find("I:", i) + 2);
    double peak = std::atof(report.c_str() + report.find("Peak:", p) + 5);
    EXPECT_NEAR(lufs, -14.0, 0.5);
    EXPECT_LE(peak, -1.0);
}

/// \brief Two runs of the generator write the same bytes.
TEST(SoundtrackFile, TwoRunsGiveTheSameBytes)
{
    TempFolder a, b;
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    const std::string generator = SOUNDTRACK_GENERATOR;
    ASSERT_EQ(std::system(("'" + generator + "' " + a.path + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("'" + generator + "' " + b.path + " 2>/dev/null").c_str()), 0);
    std::string first = read_bytes(a.path + "/" + MUSIC_FILE_NAME);
    std::string second = read_bytes(b.path + "/" + MUSIC_FILE_NAME);
    ASSERT_GT(first.size(), 5000000u);   // 237 s at 192 kbit/s
    EXPECT_TRUE(first == second);
}

/// \brief An output folder that cannot be written is reported, not passed over.
TEST(SoundtrackFile, UnwritableFolderFails)
{
    const std::string generator = SOUNDTRACK_GENERATOR;
    int status = std::system(("'" + generator + "' /nonexistent/folder 2>/dev/null").c_str());
    EXPECT_NE(status, 0);
}
