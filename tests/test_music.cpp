// The soundtrack and the sync log: MP3 tones made here with LAME, played through SDL's disk
// audio driver (what would reach the speakers lands in a raw file), then measured.
#include "desktop/sound/music.h"
#include "desktop/sync_log.h"
#include "desktop/sound/mp3_frames.h"
#include "core/clock.h"
#include "desktop/content_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr double TONE_HZ = 440.0;
constexpr double TONE_AMPLITUDE = 16384.0;  // half of full scale
constexpr int OUTPUT_RATE = 44100;          // what start_music opens

// A sine tone, encoded with the LAME tag in its first frame so the decoder knows the exact
// length (without it when info_tag is false, as some encoders write files).
Bytes encode_tone(double seconds, int rate, int channels, bool vbr, bool info_tag = true)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    if (vbr) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, 4.0f);
    } else {
        lame_set_brate(lame, 128);
    }
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, info_tag ? 1 : 0);
    lame_init_params(lame);

    int frames = static_cast<int>(seconds * rate);
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<short>(TONE_AMPLITUDE * std::sin(2.0 * M_PI * TONE_HZ * i / rate));

    Bytes mp3(static_cast<size_t>(frames) * 5 / 4 + 16384);
    int size = static_cast<int>(mp3.size());
    int n = channels == 2
        ? lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), size)
        : lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, mp3.data(), size);
    n += lame_encode_flush(lame, mp3.data() + n, size - n);
    mp3.resize(static_cast<size_t>(n));
    unsigned char tag[2880];
    size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (info_tag && tag_size > 0 && tag_size <= mp3.size())
        memcpy(mp3.data(), tag, tag_size);
    lame_close(lame);
    return mp3;
}

// An ID3v2.3 tag of `size` bytes in all: one title frame, then padding.
Bytes id3v2_tag(size_t size)
{
    Bytes tag(size, 0);
    size_t body = size - 10;
    const unsigned char header[10] = {'I', 'D', '3', 3, 0, 0,
        static_cast<unsigned char>((body >> 21) & 0x7F), static_cast<unsigned char>((body >> 14) & 0x7F),
        static_cast<unsigned char>((body >> 7) & 0x7F), static_cast<unsigned char>(body & 0x7F)};
    memcpy(tag.data(), header, sizeof header);
    const unsigned char title[] = {'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'T', 'o', 'n', 'e'};
    memcpy(tag.data() + 10, title, sizeof title);
    return tag;
}

Bytes random_bytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a listener would measure on the S16 stereo output.
struct Heard {
    double seconds = 0.0;    // from the first to the last frame that is not silent
    double hz = 0.0;         // rising zero crossings of the left channel per second
    double rms_left = 0.0;
    double rms_right = 0.0;
};

Heard listen(const std::vector<int16_t>& samples)
{
    const int threshold = 2000;
    size_t frames = samples.size() / 2;
    auto loud = [&](size_t f) {
        return std::abs(samples[2 * f]) > threshold || std::abs(samples[2 * f + 1]) > threshold;
    };
    size_t first = 0;
    while (first < frames && !loud(first))
        ++first;
    if (first == frames)
        return {};
    size_t last = frames - 1;
    while (!loud(last))
        --last;

    Heard heard;
    heard.seconds = static_cast<double>(last - first + 1) / OUTPUT_RATE;
    int crossings = 0;
    double sum_left = 0.0, sum_right = 0.0;
    for (size_t f = first; f <= last; ++f) {
        if (f > first && samples[2 * (f - 1)] < 0 && samples[2 * f] >= 0)
            ++crossings;
        sum_left += static_cast<double>(samples[2 * f]) * samples[2 * f];
        sum_right += static_cast<double>(samples[2 * f + 1]) * samples[2 * f + 1];
    }
    heard.hz = crossings / heard.seconds;
    heard.rms_left = std::sqrt(sum_left / static_cast<double>(last - first + 1));
    heard.rms_right = std::sqrt(sum_right / static_cast<double>(last - first + 1));
    return heard;
}

// Hang guard only: with the disk driver unpaced the tones here play in well under a second.
bool wait_for_music_end()
{
    for (int i = 0; i < 60000 && Mix_PlayingMusic(); ++i)
        SDL_Delay(1);
    return !Mix_PlayingMusic();
}

// Each test gets a folder of its own and a fresh disk output; whatever it left open is closed.
class Music : public ::testing::Test {
protected:
    std::string folder;
    std::string output;  // raw S16 stereo written by SDL's disk driver

    void SetUp() override
    {
        char name[] = "/tmp/qorvel-music-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        use_output("out.raw", true);
    }
    void TearDown() override
    {
        stop_music(music_stream);
        std::filesystem::remove_all(folder);
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // Read when the audio is opened; unpaced output runs far faster than real time.
    void use_output(const std::string& name, bool unpaced)
    {
        output = path(name);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        if (unpaced)
            setenv("SDL_DISKAUDIODELAY", "0", 1);
        else
            unsetenv("SDL_DISKAUDIODELAY");
    }

    std::vector<int16_t> output_samples() const
    {
        std::string raw = read_text(output);
        std::vector<int16_t> samples(raw.size() / sizeof(int16_t));
        memcpy(samples.data(), raw.data(), samples.size() * sizeof(int16_t));
        return samples;
    }

    uintmax_t output_size() const
    {
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(output, error);
        return error ? 0 : size;
    }
};

TEST_F(Music, PlaysToneOnceUnpannedAndStopsWithStopMusic)
{
    write_file(path("tone.mp3"), encode_tone(2.0, 44100, 2, false));
    ASSERT_EQ(start_music(path("tone.mp3").c_str()), 0);
    EXPECT_NE(music_stream, nullptr);
    EXPECT_EQ(music_channel, 0);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(rate, OUTPUT_RATE);
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);

    ASSERT_TRUE(wait_for_music_end());
    EXPECT_EQ(stop_music(music_stream), 0);
    EXPECT_EQ(music_stream, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    Heard heard = listen(output_samples());
    EXPECT_NEAR(heard.seconds, 2.0, 0.05);
    EXPECT_NEAR(heard.hz, TONE_HZ, 3.0);
    double expected_rms = TONE_AMPLITUDE / std::sqrt(2.0);
    EXPECT_NEAR(heard.rms_left, expected_rms, 0.15 * expected_rms);
    EXPECT_NEAR(heard.rms_right, heard.rms_left, 0.05 * heard.rms_left);

    uintmax_t size_at_stop = output_size();
    SDL_Delay(100);
    EXPECT_EQ(output_size(), size_at_stop);
}

TEST_F(Music, StopMusicDuringTheMusicEndsTheOutput)
{
    use_output("paced.raw", false);
    write_file(path("tone.mp3"), encode_tone(5.0, 44100, 2, false));
    ASSERT_EQ(start_music(path("tone.mp3").c_str()), 0);
    SDL_Delay(300);
    EXPECT_EQ(stop_music(music_stream), 0);

    uintmax_t size_at_stop = output_size();
    SDL_Delay(200);
    EXPECT_EQ(output_size(), size_at_stop);
    Heard heard = listen(output_samples());
    EXPECT_GT(heard.seconds, 0.0);
    EXPECT_LT(heard.seconds, 4.0);
}

TEST_F(Music, SecondStartKeepsTheMusicThatPlays)
{
    use_output("paced.raw", false);
    write_file(path("tone.mp3"), encode_tone(1.0, 44100, 2, false));
    ASSERT_EQ(start_music(path("tone.mp3").c_str()), 0);
    Mix_Music* first = music_stream;
    SDL_Delay(300);
    double position = Mix_GetMusicPosition(first);

    EXPECT_EQ(start_music(path("tone.mp3").c_str()), 0);
    EXPECT_EQ(music_stream, first);
    EXPECT_GE(Mix_GetMusicPosition(music_stream), position);
    ASSERT_TRUE(wait_for_music_end());
    stop_music(music_stream);

    // A restart from zero would have played more than the tone's one second.
    EXPECT_NEAR(listen(output_samples()).seconds, 1.0, 0.05);
}

TEST_F(Music, FileImageIsFreedWithItsStream)
{
    const size_t tag_size = 1 << 20;
    write_file(path("big.mp3"), concat(id3v2_tag(tag_size), encode_tone(0.5, 44100, 2, false)));
    const int runs = 8;
    // One run first, so that the libraries' own one-time allocations are not counted.
    ASSERT_EQ(start_music(path("big.mp3").c_str()), 0);
    stop_music(music_stream);
    struct mallinfo2 before = mallinfo2();
    for (int i = 0; i < runs; ++i) {
        ASSERT_EQ(start_music(path("big.mp3").c_str()), 0);
        stop_music(music_stream);
    }
    struct mallinfo2 after = mallinfo2();
    size_t held_before = before.uordblks + before.hblkhd;
    size_t held_after = after.uordblks + after.hblkhd;
    EXPECT_LT(held_after, held_before + 2 * tag_size);
}

struct BadInput {
    const char* name;
    bool present;          // false: no file at all
    Bytes bytes;
    int result;            // of start_music
    double min_seconds;    // of sound heard
    double max_seconds;
    bool tone;             // the tone's pitch is heard throughout
    const char* message;   // how the line on stderr begins, the file's name for %s; null for none
};

// The message with the file's name in place of %s.
std::string with_file(const std::string& message, const std::string& file)
{
    const size_t at = message.find("%s");
    return message.substr(0, at) + file + message.substr(at + 2);
}

TEST_F(Music, BadInputsGiveSilenceOrWhatDecodes)
{
    Bytes tone = encode_tone(2.0, 44100, 2, false);
    Bytes garbled = tone;
    // Short enough for the decoder to find the frames again after it.
    Bytes noise = random_bytes(600, 7);
    std::copy(noise.begin(), noise.end(), garbled.begin() + static_cast<long>(garbled.size() / 2));
    const BadInput cases[] = {
        {"missing", false, {}, 1, 0.0, 0.0, false, "music: cannot read %s"},
        {"empty", true, {}, 1, 0.0, 0.0, false, "music: cannot decode %s"},
        {"random bytes", true, random_bytes(8192, 1), 1, 0.0, 0.0, false, "music: cannot decode %s"},
        {"zeros", true, Bytes(8192, 0), 1, 0.0, 0.0, false, "music: cannot decode %s"},
        {"ID3 tag only", true, id3v2_tag(512), 1, 0.0, 0.0, false, "music: cannot decode %s"},
        {"truncated", true, Bytes(tone.begin(), tone.begin() + static_cast<long>(tone.size() / 2)),
         0, 0.7, 1.2, true, "music: %s is damaged (cut short: "},
        {"garbage in the middle", true, garbled, 0, 1.5, 2.1, false, nullptr},
        {"mono 22.05 kHz", true, encode_tone(2.0, 22050, 1, false), 0, 1.95, 2.05, true, nullptr},
        {"VBR after a 256 KiB ID3v2 tag", true,
         concat(id3v2_tag(256 * 1024), encode_tone(2.0, 44100, 2, true)), 0, 1.95, 2.05, true, nullptr},
    };
    int n = 0;
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("input" + std::to_string(n) + ".mp3");
        use_output("out" + std::to_string(n++) + ".raw", true);
        if (c.present)
            write_file(file, c.bytes);

        testing::internal::CaptureStderr();
        const int result = start_music(file.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        // One line of the program's naming the file (SDL's disk driver says a word of its
        // own), or none when the music plays whole.
        std::vector<std::string> lines;
        for (size_t at = err.find("music: "); at != std::string::npos; at = err.find("music: ", at + 1))
            lines.push_back(err.substr(at, err.find('\n', at) - at));
        if (c.message) {
            ASSERT_EQ(lines.size(), 1u) << err;
            EXPECT_EQ(lines[0].rfind(with_file(c.message, file), 0), 0u) << err;
        } else {
            EXPECT_TRUE(lines.empty()) << err;
        }
        ASSERT_EQ(result, c.result);
        if (c.result != 0) {
            // Everything opened on the way was shut down again: the show goes on silently.
            EXPECT_EQ(music_stream, nullptr);
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
            EXPECT_EQ(stop_music(music_stream), 0);
            continue;
        }
        ASSERT_TRUE(wait_for_music_end());
        stop_music(music_stream);
        Heard heard = listen(output_samples());
        EXPECT_GE(heard.seconds, c.min_seconds);
        EXPECT_LE(heard.seconds, c.max_seconds);
        if (c.tone) {
            EXPECT_NEAR(heard.hz, TONE_HZ, 3.0);
            EXPECT_NEAR(heard.rms_right, heard.rms_left, 0.05 * heard.rms_left);
        }
    }
}

// The offset where the last frame of a constant-rate 128 kbit/s, 44.1 kHz stream begins:
// its frames are 417 or 418 bytes, each starting with the bytes FF FB.
long last_frame_start(const Bytes& mp3)
{
    for (long at = static_cast<long>(mp3.size()) - 418; at < static_cast<long>(mp3.size()) - 416; ++at)
        if (mp3[static_cast<size_t>(at)] == 0xFF && mp3[static_cast<size_t>(at) + 1] == 0xFB)
            return at;
    return -1;
}

// A stream is cut short when it holds fewer bytes or frames than its Xing/Info header
// counts, or ends inside a frame; the decoder itself warns only for a cut over 1 %.
TEST(Mp3Frames, TellAStreamCutShort)
{
    const Bytes tone = encode_tone(4.0, 44100, 2, false);
    const Bytes vbr = encode_tone(4.0, 44100, 2, true);
    const Bytes untagged = encode_tone(4.0, 44100, 2, false, false);
    const long tone_size = static_cast<long>(tone.size());
    auto first = [](const Bytes& b, double share) {
        return Bytes(b.begin(), b.begin() + static_cast<long>(static_cast<double>(b.size()) * share));
    };
    Bytes garbled = tone;
    const Bytes noise = random_bytes(600, 7);
    std::copy(noise.begin(), noise.end(), garbled.begin() + tone_size / 2);
    Bytes id3v1(128, ' ');
    std::memcpy(id3v1.data(), "TAG", 3);
    const long untagged_last = last_frame_start(untagged);
    ASSERT_GT(untagged_last, 0);

    const struct {
        const char* name;
        Bytes stream;
        bool cut_short;
        long bytes_expected;     // the header's count; 0 when none
        double seconds_present;  // what the whole frames hold; negative: not known
    } cases[] = {
        {"whole", tone, false, tone_size, 4.0},
        {"half", first(tone, 0.5), true, tone_size, 2.0},
        {"99.5 %, a cut the decoder does not mention", first(tone, 0.995), true, tone_size, 3.98},
        {"whole, variable rate", vbr, false, static_cast<long>(vbr.size()), 4.0},
        {"variable rate, 70 %", first(vbr, 0.7), true, static_cast<long>(vbr.size()), 2.8},
        {"no header, whole", untagged, false, 0, 4.0},
        {"no header, cut inside a frame", Bytes(untagged.begin(), untagged.end() - 100), true, 0, 3.98},
        // Without a header nothing tells a cut between two frames from a shorter stream.
        {"no header, cut between frames", Bytes(untagged.begin(), untagged.begin() + untagged_last), false, 0, 3.98},
        {"garbage inside, whole length", garbled, false, tone_size, -1.0},
        {"an ID3v1 tag after the frames", concat(tone, id3v1), false, tone_size, -1.0},
        {"random bytes", random_bytes(8192, 3), false, 0, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Completeness check = check_mp3_frames(c.stream.data(), static_cast<long>(c.stream.size()));
        EXPECT_EQ(check.cut_short, c.cut_short);
        EXPECT_EQ(check.bytes_expected, c.bytes_expected);
        if (c.seconds_present >= 0.0) {
            EXPECT_NEAR(check.seconds_present, c.seconds_present, 0.06);
        } else {
            EXPECT_LT(check.seconds_present, 0.0);
        }
        if (c.bytes_expected > 0) {
            EXPECT_NEAR(check.seconds_expected, 4.0, 0.06);
        }
    }
}

// The show's own soundtrack cut in half: one line of the program's says so, the decoder's
// own warning stays off the terminal, and the music plays as far as it decodes.
TEST_F(Music, ASoundtrackCutInHalfSaysSoAndPlaysWhatDecodes)
{
    const std::string whole = read_text(SHOW_FOLDER "/Brem4-192.mp3");
    ASSERT_GT(whole.size(), 1000000u);
    const std::string file = path("Brem4-192.mp3");
    write_file(file, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));

    testing::internal::CaptureStderr();
    ASSERT_EQ(start_music(file.c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string own;  // every line but SDL's notice that its disk driver is in use
    for (size_t at = 0, end; at < err.size(); at = end + 1) {
        end = err.find('\n', at);
        const std::string line = err.substr(at, end - at);
        if (line.rfind("CRITICAL: ", 0) != 0)
            own += line + "\n";
    }
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "music: %s is damaged (cut short: %zu of %zu bytes); it plays as far as it decodes, 118.6 of 237.3 s\n",
                  file.c_str(), whole.size() / 2, whole.size());
    EXPECT_EQ(own, expected);

    ASSERT_TRUE(wait_for_music_end());
    stop_music(music_stream);
    // The song is loud from 0.12 s on, so what is heard spans the frames up to the cut,
    // 118.62 s, less that; the output's own start (silence while the file opens) varies.
    EXPECT_NEAR(listen(output_samples()).seconds, 118.5, 0.1);
}

TEST(MusicStop, IsSafeWhenNothingStarted)
{
    EXPECT_EQ(stop_music(nullptr), 0);
    EXPECT_EQ(stop_music(music_stream), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

class SyncLog : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        char name[] = "/tmp/qorvel-sync-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        sync_tick_count = 0;
        std::filesystem::remove_all(folder);
    }
    void record(std::initializer_list<float> ticks)
    {
        sync_tick_count = 0;
        for (float t : ticks)
            sync_ticks[sync_tick_count++] = t;
    }
};

TEST_F(SyncLog, WritesHeaderAndOneLinePerTick)
{
    const std::string header = "Syncronisation Log:\n-------------------\n";
    struct Case {
        std::vector<float> ticks;
        std::string text;
    } cases[] = {
        {{}, header},
        {{1.5f, 2.25f, 100.125f},
         header + "Tick: 0: 1.500000 seconds.\nTick: 1: 2.250000 seconds.\nTick: 2: 100.125000 seconds.\n"},
    };
    for (const Case& c : cases) {
        sync_tick_count = 0;
        for (float t : c.ticks)
            sync_ticks[sync_tick_count++] = t;
        std::string file = folder + "/log.txt";
        EXPECT_EQ(write_sync_log(file.c_str()), 0);
        EXPECT_EQ(read_text(file), c.text);
    }
}

TEST_F(SyncLog, NeverReadsPastTheTickTable)
{
    for (int i = 0; i < SYNC_TICK_CAPACITY; ++i)
        sync_ticks[i] = static_cast<float>(i);
    sync_tick_count = SYNC_TICK_CAPACITY + 5;
    std::string file = folder + "/log.txt";
    EXPECT_EQ(write_sync_log(file.c_str()), 0);
    std::string text = read_text(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + SYNC_TICK_CAPACITY);
    EXPECT_NE(text.find("Tick: 19: 19.000000 seconds.\n"), std::string::npos);
}

TEST_F(SyncLog, AtExitWritesSyncLogInTheWorkingFolderOnlyAfterATap)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);

    record({});
    EXPECT_TRUE(write_sync_log_at_exit());
    EXPECT_FALSE(std::filesystem::exists(SYNC_LOG_FILE_NAME));

    record({3.0f});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(write_sync_log_at_exit());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(SYNC_LOG_FILE_NAME),
              "Syncronisation Log:\n-------------------\nTick: 0: 3.000000 seconds.\n");
    ASSERT_EQ(chdir(previous), 0);
}

// The log goes where the user started; when that folder cannot take it, to the state
// folder. Either way one line on stderr says where.
TEST_F(SyncLog, AtExitWritesToTheStartingFolderElseTheStateFolder)
{
    const char* saved_state = std::getenv("XDG_STATE_HOME");
    const std::string saved_state_text = saved_state ? saved_state : "";
    const std::string state = folder + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const struct {
        std::string start;  // start_folder
        std::string log;    // where the log must land
    } cases[] = {
        {folder, folder + "/sync.log"},
        {folder + "/gone", state + "/qorvel-demo/sync.log"},  // a folder that cannot take a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::snprintf(start_folder, sizeof start_folder, "%s", c.start.c_str());
        record({1.5f});
        testing::internal::CaptureStderr();
        EXPECT_TRUE(write_sync_log_at_exit());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "sync: log written to " + c.log + "\n");
        EXPECT_EQ(read_text(c.log), "Syncronisation Log:\n-------------------\nTick: 0: 1.500000 seconds.\n");
        std::filesystem::remove(c.log);
    }
    start_folder[0] = '\0';
    saved_state ? setenv("XDG_STATE_HOME", saved_state_text.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

// When neither folder takes the log, one line says why and the log itself follows on
// stderr, the same lines the file would hold; the caller is told, and nothing is left
// half written.
TEST_F(SyncLog, AtExitWithNoFolderToTakeItPutsTheLogOnStderr)
{
    const char* saved_state = std::getenv("XDG_STATE_HOME");
    const std::string saved_state_text = saved_state ? saved_state : "";
    std::ofstream(folder + "/a file");
    std::filesystem::create_directories(folder + "/state/qorvel-demo/sync.log");
    const struct {
        std::string state;  // $XDG_STATE_HOME
        std::string why;    // the line's reason
    } cases[] = {
        {folder + "/a file/state",
         "cannot create " + folder + "/gone/sync.log (No such file or directory), and no state folder could be made"},
        {folder + "/state", "cannot create " + folder + "/gone/sync.log (No such file or directory), and cannot create " +
                                folder + "/state/qorvel-demo/sync.log (Is a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        setenv("XDG_STATE_HOME", c.state.c_str(), 1);
        std::snprintf(start_folder, sizeof start_folder, "%s/gone", folder.c_str());
        record({1.5f, 20.25f});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(write_sync_log_at_exit());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "sync: " + c.why + "; the log follows\n"
                  "Syncronisation Log:\n-------------------\nTick: 0: 1.500000 seconds.\nTick: 1: 20.250000 seconds.\n");
    }
    EXPECT_EQ(std::filesystem::is_directory(folder + "/state/qorvel-demo/sync.log"), true);
    start_folder[0] = '\0';
    saved_state ? setenv("XDG_STATE_HOME", saved_state_text.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

TEST_F(SyncLog, UncreatableLogIsOneLineAndAFailure)
{
    record({1.0f});
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_sync_log((folder + "/gone/sync.log").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sync: cannot create " + folder + "/gone/sync.log (No such file or directory)\n");
}

}  // namespace
