// Watching the live show, through the program's own loop on real Mesa (offscreen driver) with
// the show's content: a pause stops the clock, the music and the frames and keeps the picture;
// mute; seeks back and forward land on the frames of a straight run; a live --from starts the
// music there (SDL's disk audio driver, against ffmpeg's decoding of the soundtrack).
#include "desktop/sound/music.h"
#include "desktop/sound/music_control.h"
#include "core/effects/demo_rand.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/show_files.h"
#include "core/clock.h"
#include "desktop/loop.h"
#include "program/options.h"
#include "desktop/watch.h"
#include "desktop/window.h"
#include "tests/support/loop_driver.h"
#include "tests/support/show_frame.h"
#include "tests/support/no_display.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs loop passes until one has run with no event pending (a frame, or a held pass). SDL's
// poll sentinels are taken out first: SDL_PollEvent stops at one as if no event were queued.
PassResult pass()
{
    int exit_code = 0;
    for (;;) {
        SDL_FlushEvent(SDL_POLLSENTINEL);
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        const PassResult result = run_loop_pass(&exit_code);
        if (result != PassResult::go_on || !queued) {
            return result;
        }
    }
}

void push_key(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// A key held over one pass, as a person presses it, then released.
void press(SDL_Keycode key)
{
    push_key(SDL_KEYDOWN, key);
    pass();
    push_key(SDL_KEYUP, key);
    pass();
}

// Passes until a seek under way has landed.
void until_landed()
{
    for (int i = 0; i < 100000 && seeking; ++i) {
        pass();
    }
}

// Per-frame state that moves in the first act, for telling frames apart.
struct Motion {
    uint32_t rand_state;
    float terrain_scroll;
    float tube_scroll;
    float ambient;
    bool operator==(const Motion& o) const
    {
        return rand_state == o.rand_state && terrain_scroll == o.terrain_scroll &&
               tube_scroll == o.tube_scroll && ambient == o.ambient;
    }
};

Motion motion()
{
    return {demo_rand_state, terrain_scroll, tube_scroll, timeline_state.light_ambient_ramp[0]};
}

std::string title()
{
    return SDL_GetWindowTitle(main_window);
}

class Watch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(no_display);
        ASSERT_EQ(chdir(SHOW_FOLDER), 0) << SHOW_FOLDER;
        for (bool& k : key_down) {
            k = false;
        }
        sync_tick_count = 0;
        fullscreen = false;
        window_active = true;
        capture_path = nullptr;
        start_moment = 0.0;
        max_frames_per_second = 0.0;
        fixed_step_rate = 0;
        fixed_step_ticks = 1;
        fixed_step_frames = 0;
        demo_time = 0.0f;
        music_waits_for_position = false;
    }
    void TearDown() override
    {
        if (show_paused) {
            press(SDLK_p);
        }
        if (music_muted) {
            press(SDLK_m);
        }
        stop_music(music_stream);
        close_window();
        fixed_step_rate = 0;
    }
};

}  // namespace

// Paused for 2 s: the clock, the music and the per-frame motion stand still, a sync tick
// records the moment on screen (the held frame's, not the clock's next), and the picture comes back when the window is exposed, and after
// F1. Resumed, the show goes on from where it stood, the 2 s not counted.
TEST_F(Watch, PauseStopsTheClockTheMusicAndTheFrames)
{
    ASSERT_TRUE(start_live_show());
    ASSERT_NE(music_stream, nullptr);
    const double started = seconds_now();
    while (seconds_now() - started < 0.5) {
        pass();
    }
    press(SDLK_p);
    ASSERT_TRUE(show_paused);
    EXPECT_EQ(title(), "Qorvel demo (paused)");
    const float paused_at = demo_time;
    const double music_at = Mix_GetMusicPosition(music_stream);
    const Motion still = motion();
    const Pixels picture = read_show_frame();

    const double pause_start = seconds_now();
    while (seconds_now() - pause_start < 2.0) {
        ASSERT_EQ(pass(), PassResult::go_on);
    }
    EXPECT_EQ(demo_time, paused_at);
    EXPECT_EQ(Mix_GetMusicPosition(music_stream), music_at);
    EXPECT_TRUE(motion() == still) << "a frame was drawn while paused";
    press(SDLK_SPACE);
    ASSERT_EQ(sync_tick_count, 1);
    EXPECT_EQ(sync_ticks[0], static_cast<float>(shown_moment()));
    EXPECT_LT(shown_moment(), paused_at) << "the held frame was drawn before the clock's last reading";

    // Something else drawn over the window, then an expose: the held picture again.
    GLfloat clear_colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    pass();
    EXPECT_TRUE(read_show_frame() == picture) << "the held picture is not shown again";
    EXPECT_TRUE(motion() == still);

    press(SDLK_m);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    press(SDLK_m);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);

    // F1 while paused: a new window, still paused, showing the paused moment.
    fullscreen = true;
    press(SDLK_F1);
    ASSERT_NE(main_window, nullptr);
    EXPECT_TRUE(show_paused);
    EXPECT_EQ(title(), "Qorvel demo (paused)");
    EXPECT_EQ(demo_time, paused_at);
    EXPECT_EQ(Mix_GetMusicPosition(music_stream), music_at);

    press(SDLK_PAUSE);
    EXPECT_FALSE(show_paused);
    EXPECT_EQ(title(), "Qorvel demo");
    const double resumed = seconds_now();
    while (seconds_now() - resumed < 0.3) {
        pass();
    }
    EXPECT_GT(demo_time, paused_at);
    EXPECT_LT(demo_time, paused_at + 1.0f) << "the pause was counted";
    EXPECT_GT(Mix_GetMusicPosition(music_stream), music_at);
}

// On the fixed-step clock (25 frames a second): a straight run of 34 s, then Left twice, Right
// and Home. Each lands on a frame whose pixels and motion are the straight run's for that frame.
TEST_F(Watch, SeeksLandOnTheFramesOfAStraightRun)
{
    fixed_step_rate = 25;
    ASSERT_TRUE(start_live_show());
    // A fresh start's state, whatever start-ups this process ran before.
    rewind_show();
    struct Seen {
        uint64_t picture;
        Motion motion;
    };
    std::vector<Seen> straight;
    while (fixed_step_frames < 850) {
        ASSERT_EQ(fixed_step_frames, static_cast<int64_t>(straight.size()));
        pass();
        straight.push_back({hash_of(read_show_frame()), motion()});
    }
    // The first frame after each seek, against the straight run's frame of that number.
    auto expect_landed_on_straight_frame = [&](const char* key) -> int64_t {
        until_landed();
        const int64_t frame = fixed_step_frames;
        if (frame >= static_cast<int64_t>(straight.size())) {
            ADD_FAILURE() << key << " landed on frame " << frame << ", after the straight run";
            return -1;
        }
        pass();
        EXPECT_EQ(hash_of(read_show_frame()), straight[frame].picture) << key << ": frame " << frame;
        EXPECT_TRUE(motion() == straight[frame].motion) << key << ": frame " << frame;
        return frame;
    };
    press(SDLK_LEFT);
    const int64_t back = expect_landed_on_straight_frame("Left");
    EXPECT_NEAR(back / 25.0, straight.size() / 25.0 - SEEK_STEP, 0.2);
    press(SDLK_LEFT);
    const int64_t back_again = expect_landed_on_straight_frame("Left again");
    EXPECT_NEAR((back - back_again) / 25.0, SEEK_STEP, 0.2);
    press(SDLK_RIGHT);
    const int64_t forward = expect_landed_on_straight_frame("Right");
    EXPECT_NEAR((forward - back_again) / 25.0, SEEK_STEP, 0.2);
    press(SDLK_HOME);
    EXPECT_EQ(expect_landed_on_straight_frame("Home"), 0);

    // Paused, a seek shows the frame it lands on and stays paused; resumed, the next frame
    // drawn is the one after it.
    press(SDLK_p);
    ASSERT_TRUE(show_paused);
    press(SDLK_RIGHT);
    until_landed();
    const int64_t landed = fixed_step_frames;
    ASSERT_LT(landed + 1, static_cast<int64_t>(straight.size()));
    EXPECT_TRUE(show_paused);
    EXPECT_EQ(hash_of(read_show_frame()), straight[landed].picture) << "paused seek: frame " << landed;
    EXPECT_TRUE(motion() == straight[landed].motion) << "paused seek: frame " << landed;
    // The release's pass draws the first frame after the pause.
    press(SDLK_p);
    EXPECT_EQ(fixed_step_frames, landed + 2);
    EXPECT_EQ(hash_of(read_show_frame()), straight[landed + 1].picture) << "after the pause: frame " << landed + 1;
    EXPECT_TRUE(motion() == straight[landed + 1].motion) << "after the pause: frame " << landed + 1;
}

namespace {

// A live show started at `from` on the given clock (rate 0: the real clock), landed there
// and a few frames on, then paused by P as a person presses it.
void start_and_pause(int64_t rate, int64_t ticks, double from)
{
    fixed_step_rate = rate;
    fixed_step_ticks = ticks;
    fixed_step_frames = 0;
    start_moment = from;
    music_waits_for_position = false;
    sync_tick_count = 0;
    ASSERT_TRUE(start_live_show());
    until_landed();
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    press(SDLK_p);
    ASSERT_TRUE(show_paused);
}

void end_show()
{
    press(SDLK_p);
    stop_music(music_stream);
    close_window();
    fixed_step_rate = 0;
    fixed_step_ticks = 1;
    start_moment = 0.0;
}

}  // namespace

// Paused, the moment on screen is the held frame's. A sync tick records it, and Right and Left
// land exactly SEEK_STEP from it: on the fixed-step clock, the frame that many steps away (or
// the first one past it when 10 s is not a whole number of steps), so that the frame shown is
// 10 s from the one shown before; on the real clock, that moment itself. (Before, a tick had
// the time of the frame after the one on screen, and Right landed one or two frames late.)
TEST_F(Watch, PausedTicksAndSeeksCountFromTheMomentOnScreen)
{
    enum class Act { tick, right, left };
    const struct {
        int64_t rate;   // fixed-step clock: frames per `ticks` seconds; 0 = the real clock
        int64_t ticks;
        double from;
        Act act;
        int64_t frames;  // the frames a seek moves on the fixed-step clock
    } cases[] = {
        {10, 1, 105.5, Act::tick, 0},    {10, 1, 105.5, Act::right, 100},  {10, 1, 105.5, Act::left, -100},
        {20, 1, 60.0, Act::tick, 0},     {20, 1, 60.0, Act::right, 200},   {20, 1, 60.0, Act::left, -200},
        {25, 1, 30.0, Act::right, 250},  {25, 1, 30.0, Act::left, -250},
        // 10 s is 299.7 frames at 30000/1001: the first frame 10 s or more away.
        {30000, 1001, 40.0, Act::right, 300}, {30000, 1001, 40.0, Act::left, -299},
        {0, 1, 50.0, Act::tick, 0},      {0, 1, 50.0, Act::right, 0},      {0, 1, 50.0, Act::left, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.rate << "/" << c.ticks << " from " << c.from
                                        << (c.act == Act::tick ? ": tick" : c.act == Act::right ? ": Right" : ": Left"));
        start_and_pause(c.rate, c.ticks, c.from);
        const double on_screen = shown_moment();
        const int64_t frame_on_screen = fixed_step_frames - 1;
        if (c.rate > 0) {
            ASSERT_EQ(on_screen, static_cast<double>(static_cast<float>(fixed_step_frame_time(frame_on_screen))));
        }
        EXPECT_LT(on_screen, demo_time) << "the clock has gone on to the next frame's time";
        if (c.act == Act::tick) {
            press(SDLK_SPACE);
            ASSERT_EQ(sync_tick_count, 1);
            EXPECT_EQ(sync_ticks[0], static_cast<float>(on_screen));
        } else {
            press(c.act == Act::right ? SDLK_RIGHT : SDLK_LEFT);
            until_landed();
            EXPECT_TRUE(show_paused);
            const double step = c.act == Act::right ? SEEK_STEP : -SEEK_STEP;
            if (c.rate > 0) {
                EXPECT_EQ(fixed_step_frames, frame_on_screen + c.frames);
                EXPECT_EQ(shown_moment(), static_cast<double>(static_cast<float>(fixed_step_frame_time(frame_on_screen + c.frames))));
                // The first frame at or after the moment on screen + step.
                const double target = fixed_step_frame_time(frame_on_screen) + step;
                EXPECT_GE(fixed_step_frame_time(frame_on_screen + c.frames), target - 1e-9);
                EXPECT_LT(fixed_step_frame_time(frame_on_screen + c.frames - 1), target - 1e-9);
            } else {
                EXPECT_EQ(shown_moment(), static_cast<double>(static_cast<float>(on_screen + step)));
                EXPECT_EQ(demo_time, static_cast<float>(on_screen + step));
            }
        }
        end_show();
    }
}

// A run-up that takes longer than seek_feedback_after (made 0 here, and long with 240 frames a
// second up to 230 s): between its slices the title says where it goes and the loading
// picture's bar grows with it, and so for a seek back; the frame it lands on is the one a
// run-up without the bar lands on.
TEST_F(Watch, ALongRunUpShowsWhereItGoesAndHowFar)
{
    // Lit pixels of the bar along its middle row (row 292 from the top of the picture).
    auto bar_length = [] {
        const Pixels frame = read_show_frame();
        const int row = SHOW_HEIGHT - 1 - 292;
        int lit = 0;
        for (int x = 203; x < 437; ++x) {
            const unsigned char* p = &frame[(static_cast<size_t>(row) * SHOW_WIDTH + x) * 3];
            if (std::abs(p[0] - 191) <= 16 && std::abs(p[1] - 217) <= 16 && p[2] >= 239) {
                ++lit;
            }
        }
        return lit;
    };
    uint64_t landing_frame[2] = {};
    for (int with_bar = 0; with_bar < 2; ++with_bar) {
        SCOPED_TRACE(with_bar ? "with the bar" : "without it");
        seek_feedback_after = with_bar ? 0.0 : 1e9;
        fixed_step_rate = 240;
        fixed_step_frames = 0;
        start_moment = 230.0;
        ASSERT_TRUE(start_live_show());
        std::vector<int> lengths;
        std::vector<std::string> titles;
        while (seeking) {
            pass();
            if (seeking) {
                lengths.push_back(bar_length());
                titles.push_back(title());
            }
        }
        EXPECT_EQ(title(), "Qorvel demo");
        pass();
        landing_frame[with_bar] = hash_of(read_show_frame());
        ASSERT_GE(lengths.size(), 2u) << "the run-up took a single slice";
        if (with_bar) {
            EXPECT_EQ(titles.front(), "Qorvel demo (seeking to 3:50)");
            EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end())) << "the bar went back";
            EXPECT_GT(lengths.back(), lengths.front()) << "the bar did not move";
            EXPECT_GT(lengths.back(), 117) << "the bar stopped short of half way";

            press(SDLK_LEFT);
            ASSERT_TRUE(seeking);
            std::vector<std::string> seek_titles;
            while (seeking) {
                pass();
                seek_titles.push_back(title());
            }
            EXPECT_EQ(seek_titles.front(), "Qorvel demo (seeking to 3:40)");
            EXPECT_EQ(title(), "Qorvel demo");
        } else {
            EXPECT_EQ(std::count(titles.begin(), titles.end(), "Qorvel demo"), static_cast<long>(titles.size()));
        }
        stop_music(music_stream);
        close_window();
    }
    EXPECT_EQ(landing_frame[1], landing_frame[0]) << "the bar changed the frame the run-up landed on";
    seek_feedback_after = 0.2;
    start_moment = 0.0;
}

namespace {

// Interleaved 16-bit stereo as one mono channel, from `from` (in frames) on.
std::vector<double> mono(const std::vector<int16_t>& stereo, size_t from, size_t frames)
{
    std::vector<double> m(frames);
    for (size_t i = 0; i < frames; ++i) {
        m[i] = 0.5 * (stereo[2 * (from + i)] + stereo[2 * (from + i) + 1]);
    }
    return m;
}

std::vector<int16_t> read_samples(FILE* file)
{
    std::vector<int16_t> samples;
    int16_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, sizeof(int16_t), 4096, file)) > 0) {
        samples.insert(samples.end(), buffer, buffer + got);
    }
    return samples;
}

}  // namespace

// --from 100 on SDL's disk audio driver (as fast as it can write): the music waits, silent,
// while the frames before 100 s run unseen, and the first sound written is the soundtrack at
// 100 s, as ffmpeg decodes it, within 50 ms; what follows is the soundtrack going on from there.
// On the fixed-step clock: the real clock would hold the music to itself and put back music
// that a driver writing faster than real time has run ahead.
TEST_F(Watch, LiveFromStartsTheMusicThere)
{
    constexpr double FROM = 100.0;
    constexpr int RATE = 44100;
    const std::string raw = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/qorvel-watch-audio-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string joined;
    ASSERT_EQ(parse_args({"--windowed", "--from", "100", "--fps", "10"}, &joined), OptionsVerdict::run);
    const bool started = start_live_show();
    EXPECT_TRUE(seeking);
    until_landed();
    EXPECT_EQ(demo_time, static_cast<float>(FROM));
    pass();
    stop_music(music_stream);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    FILE* file = std::fopen(raw.c_str(), "rb");
    const std::vector<int16_t> written = file ? read_samples(file) : std::vector<int16_t>();
    if (file) {
        std::fclose(file);
    }
    std::remove(raw.c_str());
    ASSERT_TRUE(started);
    ASSERT_NE(file, nullptr);
    size_t first = 0;
    while (first < written.size() && std::abs(written[first]) < 64) {
        ++first;
    }
    first /= 2;
    constexpr size_t WINDOW = RATE / 5;  // 0.2 s of the output compared at a time
    constexpr double LATER = 0.8;        // seconds after the first sound, for the second window
    ASSERT_GE(written.size() / 2, first + static_cast<size_t>(LATER * RATE) + WINDOW) << "too little sound written";

    // The soundtrack from half a second before --from, decoded by ffmpeg.
    constexpr double REFERENCE_START = FROM - 0.5;
    const std::string command = "ffmpeg -nostdin -v error -ss " + std::to_string(REFERENCE_START) + " -t 1.5 -i " +
                                MUSIC_FILE_NAME + " -f s16le -ac 2 -ar 44100 -";
    FILE* decoder = popen(command.c_str(), "r");
    ASSERT_NE(decoder, nullptr);
    const std::vector<int16_t> decoded = read_samples(decoder);
    ASSERT_EQ(pclose(decoder), 0) << command;
    ASSERT_GE(decoded.size() / 2, static_cast<size_t>(RATE));
    const std::vector<double> reference = mono(decoded, 0, decoded.size() / 2);

    // Where in the soundtrack `heard` lies, seconds from --from, at the best normalised
    // correlation (into *correlation).
    auto place = [&](const std::vector<double>& heard, double* correlation) {
        double best = -1.0;
        size_t best_lag = 0;
        for (size_t lag = 0; lag + WINDOW <= reference.size(); ++lag) {
            double cross = 0.0;
            double energy = 0.0;
            for (size_t i = 0; i < WINDOW; ++i) {
                cross += heard[i] * reference[lag + i];
                energy += reference[lag + i] * reference[lag + i];
            }
            const double score = energy > 0.0 ? cross / std::sqrt(energy) : 0.0;
            if (score > best) {
                best = score;
                best_lag = lag;
            }
        }
        double heard_energy = 0.0;
        for (double sample : heard) {
            heard_energy += sample * sample;
        }
        *correlation = best / std::sqrt(heard_energy);
        return REFERENCE_START + static_cast<double>(best_lag) / RATE - FROM;
    };
    double correlation = 0.0;
    const double offset = place(mono(written, first, WINDOW), &correlation);
    std::printf("first sound written: the soundtrack at %+.4f s from --from (correlation %.3f)\n", offset, correlation);
    EXPECT_GT(correlation, 0.9);
    EXPECT_LE(std::fabs(offset), 0.05);
    double later_correlation = 0.0;
    const double later = place(mono(written, first + static_cast<size_t>(LATER * RATE), WINDOW), &later_correlation);
    std::printf("%.1f s later: the soundtrack at %+.4f s (correlation %.3f)\n", LATER, later, later_correlation);
    EXPECT_GT(later_correlation, 0.9);
    EXPECT_LE(std::fabs(later - LATER), 0.05);
}

// --from is for live play too; --to stays a capture's; a live --from must lie in the show.
TEST(WatchOptions, FromStartsLivePlayToOnlyEndsACapture)
{
    const struct {
        std::vector<const char*> args;
        OptionsVerdict verdict;
        double from;
    } cases[] = {
        {{"--from", "100"}, OptionsVerdict::run, 100.0},
        {{"--windowed", "--from", "0", "--max-fps", "30"}, OptionsVerdict::run, 0.0},
        {{"--from", "237.1"}, OptionsVerdict::run, 237.1},
        {{"--from", "237.2"}, OptionsVerdict::exit_usage, 0.0},
        {{"--from", "10", "--to", "20"}, OptionsVerdict::exit_usage, 0.0},
        {{"--from", "-1"}, OptionsVerdict::exit_usage, 0.0},
    };
    for (const auto& c : cases) {
        std::string joined;
        capture_path = nullptr;
        start_moment = 0.0;
        capture_to = -1.0;
        testing::internal::CaptureStderr();
        const OptionsVerdict verdict = parse_args(c.args, &joined);
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(joined);
        EXPECT_EQ(verdict, c.verdict);
        if (c.verdict == OptionsVerdict::run) {
            EXPECT_EQ(start_moment, c.from);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    start_moment = 0.0;
    capture_to = -1.0;
    max_frames_per_second = 0.0;
    mode_choice = ModeChoice::ask_user;
}
