// Tests of the headless capture: which frames a range covers, the capture options, and
// golden frames, a dozen moments of the show drawn from 0 at 10 frames per second and
// compared with the reference pictures under tests/golden/.
// QORVEL_UPDATE_GOLDEN=1 (script/update-golden) writes the references instead.
#include "shell/capture.h"
#include "shell/clock.h"
#include "shell/options.h"
#include "tests/support/loop_driver.h"
#include "sequencer/demo.h"
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

TEST(CaptureRange, CoversTheFramesFromFromToToOrTheShowsEnd)
{
    const struct {
        int64_t rate;
        int64_t ticks;
        double from;
        double to;
        int64_t first;
        int64_t end;
    } cases[] = {
        {10, 1, 0.0, -1.0, 0, 2372},    // 237.1 is the last frame
        {60, 1, 0.0, -1.0, 0, 14228},   // 237.11667 is the last frame
        {10, 1, 0.0, 3.0, 0, 30},       // --to is not included
        {10, 1, 1.0, 1.5, 10, 15},
        {10, 1, 0.05, 1.0, 1, 10},      // the first frame at or after --from
        {30000, 1001, 1.0, 1.2, 30, 36},
        {10, 1, 230.0, 500.0, 2300, 2372},
        {10, 1, 237.15, -1.0, 2372, 2372},  // nothing left to write
        // From 237.119576 s on, frames lie below the end as doubles but their float
        // demo_time lies above it: the timeline would end the process there.
        {1000000, 1, 237.0, -1.0, 237000000, 237119576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.ticks << " from " << c.from << " to " << c.to);
        fixed_step_rate = c.rate;
        fixed_step_ticks = c.ticks;
        int64_t first = -1;
        int64_t end = -1;
        capture_frame_range(c.from, c.to, &first, &end);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
        // The last frame drawn is one the timeline returns from.
        EXPECT_LE(static_cast<double>(static_cast<float>(capture_frame_time(end - 1))), SHOW_END_TIME);
    }
    fixed_step_rate = 0;
    fixed_step_ticks = 1;
}

TEST(CaptureOptions, ReadsPathRangeAndRejectsWhatDoesNotFit)
{
    const struct {
        std::vector<const char*> args;
        OptionsVerdict verdict;
        const char* path;
        double from;
        double to;
    } cases[] = {
        {{"--capture", "show.mp4"}, OptionsVerdict::run, "show.mp4", 0.0, -1.0},
        {{"--capture", "frames/", "--from", "1.5", "--to", "20", "--fps", "25"}, OptionsVerdict::run, "frames/", 1.5, 20.0},
        {{"--windowed", "--capture", "a.mp4", "--to", "0.25"}, OptionsVerdict::run, "a.mp4", 0.0, 0.25},
        {{"--capture"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", ""}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--from", "3"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--to", "3", "--windowed"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--from"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--from", "-1"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--from", "1x"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--to", "nan"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--to", "1e400"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--from", "2", "--to", "2"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--to", "0"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
        {{"--capture", "a.mp4", "--fullscreen"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        std::string joined;
        mode_choice = ModeChoice::ask_user;
        capture_path = nullptr;
        capture_from = 0.0;
        capture_to = -1.0;
        testing::internal::CaptureStderr();
        OptionsVerdict verdict = parse_args(c.args, &joined);
        SCOPED_TRACE(joined);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict, c.verdict);
        if (c.verdict == OptionsVerdict::run) {
            ASSERT_NE(capture_path, nullptr);
            EXPECT_STREQ(capture_path, c.path);
            EXPECT_EQ(capture_from, c.from);
            EXPECT_EQ(capture_to, c.to);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    capture_path = nullptr;
    fixed_step_rate = 0;
    fixed_step_ticks = 1;
}

// --- Golden frames ------------------------------------------------------------------------

constexpr int64_t GOLDEN_FPS = 10;

// Moments where the picture holds still enough to compare: every act, frame n at n / 10 s.
struct GoldenFrame {
    int64_t frame;
    const char* name;
};
constexpr GoldenFrame GOLDEN_FRAMES[] = {
    {100, "intro_terrain"},          // 10 s: the landscape under the filter
    {300, "chain_and_tube"},         // 30 s: quad chain and sphere-mapped tube
    {570, "blurred_plane"},          // 57 s: scroll plane through the radial blur
    {670, "author_logo"},            // 67 s
    {740, "event_logo"},             // 74 s
    {950, "wide_view_eyes"},         // 95 s: 135 degrees, fog, the eyes filter
    {1000, "zeziv"},                 // 100 s
    {1350, "cube_lattice"},          // 135 s: blurred cube lattice with overlays
    {1490, "full_picture"},          // 149 s
    {1550, "particles"},             // 155 s: particles through the blur, light picture
    {1670, "greets_wave_grids"},     // 167 s: first greets logo over the wave grids
    {2050, "wave_grids"},            // 205 s
    {2250, "credits_spiral"},        // 225 s
};

// Mean absolute difference per channel (0 to 255) and the share of pixels with a channel
// off by more than PIXEL_OFF_THRESHOLD absorb rasteriser noise; a wrong cue, a flipped
// picture or a wrong blend moves both far beyond.
constexpr double MEAN_DIFFERENCE_LIMIT = 2.0;
constexpr int PIXEL_OFF_THRESHOLD = 48;
constexpr double PIXELS_OFF_LIMIT = 0.01;

static std::string golden_path(const char* name)
{
    return std::string(GOLDEN_FOLDER) + "/" + name + ".png";
}

// Reads an 8-bit RGB PNG of the capture's size; empty when it is missing or of another kind.
static std::vector<unsigned char> read_png(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    if (image.width != SHOW_WIDTH || image.height != SHOW_HEIGHT) {
        png_image_free(&image);
        return {};
    }
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    return pixels;
}

static void expect_like_golden(const GoldenFrame& golden)
{
    SCOPED_TRACE(golden.name);
    std::vector<unsigned char> expected = read_png(golden_path(golden.name));
    ASSERT_EQ(expected.size(), sizeof capture_pixels) << "missing or bad " << golden_path(golden.name)
                                                      << " (script/update-golden makes it)";
    double sum[3] = {0, 0, 0};
    int64_t pixels_off = 0;
    const int64_t pixel_count = SHOW_WIDTH * SHOW_HEIGHT;
    for (int64_t p = 0; p < pixel_count; ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(static_cast<int>(capture_pixels[p * 3 + c]) - static_cast<int>(expected[p * 3 + c]));
            sum[c] += d;
            worst = std::max(worst, d);
        }
        pixels_off += worst > PIXEL_OFF_THRESHOLD ? 1 : 0;
    }
    double worst_mean = 0.0;
    for (double channel_sum : sum) {
        worst_mean = std::max(worst_mean, channel_sum / static_cast<double>(pixel_count));
    }
    const double share_off = static_cast<double>(pixels_off) / static_cast<double>(pixel_count);
    if (worst_mean > MEAN_DIFFERENCE_LIMIT || share_off > PIXELS_OFF_LIMIT) {
        std::string actual = std::string("/tmp/golden_actual_") + golden.name + ".png";
        write_png(actual.c_str(), capture_pixels, SHOW_WIDTH, SHOW_HEIGHT);
        ADD_FAILURE() << "mean difference " << worst_mean << " (limit " << MEAN_DIFFERENCE_LIMIT
                      << "), pixels off " << share_off << " (limit " << PIXELS_OFF_LIMIT
                      << "); this run's frame: " << actual;
    }
}

// The show's content comes from the build's own generated folder; the frames are drawn
// from 0 at the fixed rate, so every per-frame state is that of a capture at this rate.
TEST(GoldenFrames, MatchTheReferences)
{
    ASSERT_EQ(chdir(SHOW_FOLDER), 0) << SHOW_FOLDER;
    const bool update = std::getenv("QORVEL_UPDATE_GOLDEN") != nullptr;
    fixed_step_rate = GOLDEN_FPS;
    fixed_step_ticks = 1;
    ASSERT_TRUE(open_capture_window());
    int64_t n = 0;
    for (const GoldenFrame& golden : GOLDEN_FRAMES) {
        for (; n < golden.frame; ++n) {
            draw_capture_frame(false);
        }
        ASSERT_EQ(demo_time, static_cast<float>(capture_frame_time(golden.frame)));
        draw_capture_frame(true);
        ++n;
        if (update) {
            ASSERT_TRUE(write_png(golden_path(golden.name).c_str(), capture_pixels, SHOW_WIDTH, SHOW_HEIGHT));
        } else {
            expect_like_golden(golden);
        }
    }
    close_window();
}
