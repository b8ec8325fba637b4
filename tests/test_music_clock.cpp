// The music held to the show's clock, heard as a person hears it: SDL's disk audio driver
// writes into a FIFO that a device of the tests (support/fifo_device.cpp) plays at exactly
// 44,100 frames a second, keeping what it played. The soundtrack is a chirp whose pitch rises
// with time, so that any tenth of a second of what was played says which moment of the
// soundtrack it is. Measured against the picture's moment at the instant it was played.
#include "desktop/sound/music.h"
#include "desktop/sound/music_control.h"
#include "core/clock.h"
#include "desktop/loop.h"
#include "desktop/watch.h"
#include "desktop/window.h"
#include "platform/platform.h"
#include "tests/support/no_display.h"
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int RATE = 44100;
// The chirp: frequency F0 + K t at t seconds of the soundtrack.
constexpr double CHIRP_F0 = 300.0;   // Hz
constexpr double CHIRP_K = 100.0;    // Hz a second
constexpr double CHIRP_SECONDS = 40.0;
constexpr double CHIRP_AMPLITUDE = 12000.0;

double chirp_at(double t)
{
    return CHIRP_AMPLITUDE * std::sin(2.0 * M_PI * (CHIRP_F0 * t + 0.5 * CHIRP_K * t * t));
}

// The chirp as a stereo MP3 with the encoder's tag (so the decoder trims its delay).
std::vector<unsigned char> encode_chirp()
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, RATE);
    lame_set_out_samplerate(lame, RATE);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);
    const int frames = static_cast<int>(CHIRP_SECONDS * RATE);
    std::vector<short> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * static_cast<size_t>(i)] = pcm[2 * static_cast<size_t>(i) + 1] =
            static_cast<short>(chirp_at(static_cast<double>(i) / RATE));
    }
    std::vector<unsigned char> mp3(static_cast<size_t>(frames) * 5 / 4 + 16384);
    const int size = static_cast<int>(mp3.size());
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), size);
    n += lame_encode_flush(lame, mp3.data() + n, size - n);
    mp3.resize(static_cast<size_t>(n));
    unsigned char tag[2880];
    const size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tag_size > 0 && tag_size <= mp3.size()) {
        std::memcpy(mp3.data(), tag, tag_size);
    }
    lame_close(lame);
    return mp3;
}

int64_t raw_now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs loop passes until one has run with no event pending. Each pass's drawing is finished
// before the next, as a display's swap has it: the off-screen driver's swap does not wait, and
// frames would pile up unrasterised until something waited for them all.
void pass()
{
    int exit_code = 0;
    for (;;) {
        SDL_FlushEvent(SDL_POLLSENTINEL);
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        ASSERT_EQ(run_loop_pass(&exit_code), PassResult::go_on);
        glFinish();
        if (!queued) {
            return;
        }
    }
}

void press(SDL_Keycode key)
{
    for (Uint32 type : {static_cast<Uint32>(SDL_KEYDOWN), static_cast<Uint32>(SDL_KEYUP)}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
        pass();
    }
}

// The moment of the chirp heard in `window` frames of stereo from `from` on, seconds; NAN when
// that stretch is too quiet to tell (an underrun's silence). The strongest pitch gives it to
// within a few hundredths (scanned in steps of 2 Hz); the best match with the chirp itself
// near there, to the frame.
double chirp_moment(const std::vector<int16_t>& played, size_t from, size_t window, const std::vector<double>& chirp)
{
    std::vector<double> heard(window);
    double energy = 0.0;
    for (size_t i = 0; i < window; ++i) {
        heard[i] = 0.5 * (played[2 * (from + i)] + played[2 * (from + i) + 1]);
        energy += heard[i] * heard[i];
    }
    if (std::sqrt(energy / static_cast<double>(window)) < 0.25 * CHIRP_AMPLITUDE) {
        return NAN;
    }
    double strongest = 0.0;
    double pitch = CHIRP_F0;
    for (double f = CHIRP_F0; f <= CHIRP_F0 + CHIRP_K * CHIRP_SECONDS; f += 2.0) {
        // Goertzel's recurrence for the power at f.
        const double k = 2.0 * std::cos(2.0 * M_PI * f / RATE);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < window; ++i) {
            const double s0 = heard[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > strongest) {
            strongest = power;
            pitch = f;
        }
    }
    const double coarse = (pitch - CHIRP_F0) / CHIRP_K - 0.5 * static_cast<double>(window) / RATE;
    const long first = std::lround((coarse - 0.15) * RATE);
    const long last = std::lround((coarse + 0.15) * RATE);
    double best = -1.0;
    long best_lag = first;
    for (long lag = first < 0 ? 0 : first; lag <= last && lag + static_cast<long>(window) < static_cast<long>(chirp.size()); ++lag) {
        double cross = 0.0;
        double norm = 0.0;
        for (size_t i = 0; i < window; ++i) {
            const double c = chirp[static_cast<size_t>(lag) + i];
            cross += heard[i] * c;
            norm += c * c;
        }
        const double score = norm > 0.0 ? cross / std::sqrt(norm) : 0.0;
        if (score > best) {
            best = score;
            best_lag = lag;
        }
    }
    return static_cast<double>(best_lag) / RATE;
}

class MusicClock : public ::testing::Test {
protected:
    std::string folder;
    char started_in[4096] = "";
    void SetUp() override
    {
        ASSERT_TRUE(no_display);
        ASSERT_NE(getcwd(started_in, sizeof started_in), nullptr);
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp ? tmp : "/tmp") + "/qorvel-music-clock-" + std::to_string(getpid());
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
        for (bool& k : key_down) {
            k = false;
        }
        fullscreen = false;
        window_active = true;
        start_moment = 0.0;
        fixed_step_rate = 0;
        music_waits_for_position = false;
    }
    void TearDown() override
    {
        if (chdir(started_in) != 0) {
            ADD_FAILURE() << "cannot go back to " << started_in;
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        for (const char* name : {"Brem4-192.mp3", "audio.fifo", "played.raw", "played.raw.times", "played.raw.starved"}) {
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
    }
};

}  // namespace

// The show from 0 on the real clock, with a seek (Right) and a pause on the way: the music is
// never corrected. Then the process is stopped for 4 s and continued: the picture jumps 4 s
// on (the clock is the counter), and within a second the sound is back where it was against
// the picture before the stop, within MUSIC_DRIFT_LIMIT (it stayed 4 s behind before).
TEST_F(MusicClock, BackWithThePictureWithinASecondAfterAStop)
{
    constexpr double STOP_AT = 4.0;     // seconds of the device's clock
    constexpr double STOP_FOR = 4.0;
    constexpr double RUN_FOR = 11.5;    // seconds of the loop, the stop included
    constexpr size_t WINDOW = RATE / 10;

    const std::vector<unsigned char> mp3 = encode_chirp();
    {
        FILE* f = std::fopen((folder + "/Brem4-192.mp3").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(mp3.data(), 1, mp3.size(), f), mp3.size());
        std::fclose(f);
    }
    const std::string fifo = folder + "/audio.fifo";
    const std::string played_path = folder + "/played.raw";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // A device gone before the writer closes would end the process by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    const std::string pid = std::to_string(getpid());
    const std::string run_for = std::to_string(RUN_FOR - 0.3);
    const std::string stop_at = std::to_string(STOP_AT);
    const std::string stop_for = std::to_string(STOP_FOR);
    const char* device_argv[] = {FIFO_DEVICE, fifo.c_str(), played_path.c_str(), run_for.c_str(),
                                 pid.c_str(), stop_at.c_str(), stop_for.c_str(), nullptr};
    pid_t device = 0;
    ASSERT_EQ(posix_spawn(&device, FIFO_DEVICE, nullptr, nullptr, const_cast<char**>(device_argv), environ), 0);

    // The show, on the counter that SDL reads (CLOCK_MONOTONIC_RAW on Linux).
    const bool started = start_live_show();
    const int64_t counter_to_raw = platform_counter() - raw_now();
    struct Pass {
        int64_t raw;
        int corrections;
    };
    std::vector<Pass> passes;
    passes.reserve(200000);
    const int corrections_at_start = music_corrections;
    const int64_t began = raw_now();
    bool right = false, paused = false, resumed = false;
    while (started && raw_now() - began < static_cast<int64_t>(RUN_FOR * 1e9)) {
        const double since = static_cast<double>(raw_now() - began) * 1e-9;
        if (!right && since >= 1.0) {
            press(SDLK_RIGHT);
            right = true;
        } else if (!paused && since >= 2.0) {
            press(SDLK_p);
            paused = true;
        } else if (!resumed && since >= 2.5) {
            press(SDLK_p);
            resumed = true;
        } else {
            pass();
        }
        passes.push_back({raw_now(), music_corrections - corrections_at_start});
    }
    const int64_t counter_start_final = counter_start;
    const int64_t frequency = counter_frequency;
    stop_music(music_stream);
    close_window();
    int status = -1;
    waitpid(device, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the device failed";

    long long t0 = 0, stopped = 0, continued = 0, starved_before = 0, starved_after = 0;
    FILE* times = std::fopen((played_path + ".times").c_str(), "r");
    ASSERT_NE(times, nullptr);
    ASSERT_EQ(std::fscanf(times, "%lld %lld %lld %lld %lld", &t0, &stopped, &continued, &starved_before, &starved_after), 5);
    std::printf("silence played for want of sound: %.3f s before the stop, %.3f s after it\n",
                static_cast<double>(starved_before) / RATE, static_cast<double>(starved_after) / RATE);
    std::fclose(times);
    std::vector<int16_t> played;
    {
        FILE* f = std::fopen(played_path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int16_t buffer[8192];
        size_t got = 0;
        while ((got = std::fread(buffer, sizeof(int16_t), 8192, f)) > 0) {
            played.insert(played.end(), buffer, buffer + got);
        }
        std::fclose(f);
    }
    std::vector<double> chirp(static_cast<size_t>(CHIRP_SECONDS * RATE));
    for (size_t i = 0; i < chirp.size(); ++i) {
        chirp[i] = chirp_at(static_cast<double>(i) / RATE);
    }

    // Sound minus picture for the window played from `at` seconds after t0.
    auto offset_at = [&](double at) -> double {
        const size_t from = static_cast<size_t>(at * RATE);
        if (2 * (from + WINDOW) > played.size()) {
            return NAN;
        }
        const double heard = chirp_moment(played, from, WINDOW, chirp);
        // The picture's moment when the middle of the window was played.
        const double raw = static_cast<double>(t0) + (at + 0.5 * static_cast<double>(WINDOW) / RATE) * 1e9;
        const double picture = (raw + static_cast<double>(counter_to_raw) - static_cast<double>(counter_start_final)) /
                               static_cast<double>(frequency);
        return heard + 0.5 * static_cast<double>(WINDOW) / RATE - picture;
    };
    const double before = offset_at(STOP_AT - 0.4);
    std::printf("sound minus picture before the stop: %+.4f s\n", before);
    ASSERT_FALSE(std::isnan(before)) << "nothing heard before the stop";
    // Stretches of silence the device played for want of sound, in seconds after t0, apart
    // from the stop's own. On a busy machine the sound can starve at any time (and the music is
    // put back after it too, a window later): a moment up to a second after one is not judged.
    std::vector<std::pair<double, double>> starved;
    {
        FILE* f = std::fopen((played_path + ".starved").c_str(), "r");
        ASSERT_NE(f, nullptr);
        long long first = 0, frames = 0;
        const double stop_from = static_cast<double>(stopped - t0) * 1e-9;
        const double stop_to = static_cast<double>(continued - t0) * 1e-9 + 0.3;
        while (std::fscanf(f, "%lld %lld", &first, &frames) == 2) {
            const double from = static_cast<double>(first) / RATE;
            if (from < stop_from || from > stop_to) {
                starved.push_back({from, from + static_cast<double>(frames) / RATE});
            }
        }
        std::fclose(f);
    }
    auto starved_near = [&](double from, double to) {
        for (const auto& s : starved) {
            if (s.first <= to && s.second >= from - 1.0) {
                return true;
            }
        }
        return false;
    };
    const double continued_at = static_cast<double>(continued - t0) * 1e-9;
    int judged = 0;
    for (double after : {0.25, 0.5, 1.0, 1.5, 2.0, 2.5}) {
        const double at = continued_at + after;
        const double offset = offset_at(at);
        const bool starving = starved_near(at, at + static_cast<double>(WINDOW) / RATE);
        std::printf("%.2f s after the process went on: %+.4f s%s\n", after, offset,
                    starving ? " (the device starved within a second before)" : "");
        if (after >= 1.0 && !starving) {
            EXPECT_LE(std::fabs(offset - before), MUSIC_DRIFT_LIMIT) << after << " s after the process went on";
            ++judged;
        }
    }
    EXPECT_GT(judged, 0) << "the device starved throughout";

    // No correction in the ordinary case: none before the stop, seek and pause included, as
    // long as the device had sound whenever it wanted some (on a busy machine it may starve,
    // and the music is rightly put back then).
    for (const Pass& p : passes) {
        if (p.raw < stopped && starved_before == 0) {
            ASSERT_EQ(p.corrections, 0) << "a correction " << static_cast<double>(p.raw - t0) * 1e-9 << " s in";
        }
    }
    EXPECT_GE(passes.back().corrections, 1);
    if (starved.empty()) {
        EXPECT_LE(passes.back().corrections, 2);
    }
}
