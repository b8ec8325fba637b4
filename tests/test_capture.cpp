// Tests of the headless capture: which frames a range covers, the capture options, the
// progress line and the failure line, and golden frames, a dozen moments of the show drawn from 0 at 10 frames per second and
// compared with the reference pictures under tests/golden/.
// QORVEL_UPDATE_GOLDEN=1 (script/update-golden) writes the references instead.
#include "capture/capture.h"
#include "capture/capture_output.h"
#include "desktop/window.h"
#include "platform/exit_status.h"
#include "capture/capture_failure.h"
#include "capture/capture_progress.h"
#include "core/clock.h"
#include "desktop/loop.h"
#include "core/show_view.h"
#include "program/options.h"
#include "tests/support/loop_driver.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        {{"--from", "300"}, OptionsVerdict::exit_usage, nullptr, 0, 0},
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
        start_moment = 0.0;
        capture_to = -1.0;
        testing::internal::CaptureStderr();
        OptionsVerdict verdict = parse_args(c.args, &joined);
        SCOPED_TRACE(joined);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict, c.verdict);
        if (c.verdict == OptionsVerdict::run) {
            ASSERT_NE(capture_path, nullptr);
            EXPECT_STREQ(capture_path, c.path);
            EXPECT_EQ(start_moment, c.from);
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

// --- Progress and failure lines ------------------------------------------------------------

constexpr ProgressView WRITING = {false, 165.0, 45, 81, 180, 168.2, 21};
constexpr ProgressView SEEKING = {true, 165.0, 45, 0, 180, 74.3, 125};
constexpr ProgressView NOT_KNOWN = {false, 0.0, 3, 2, 14228, 0.1, -1};

// A terminal line fits in columns - 1 characters, holds no control character (the caller
// rewrites it in place), and keeps the most that fits: the bar goes first as the terminal
// narrows, the share done and the time left last.
TEST(CaptureProgress, LineFitsTheTerminalAndKeepsWhatMattersMost)
{
    const struct {
        const ProgressView* view;
        int columns;
        std::vector<const char*> shown;      // every one of these is in the line
        std::vector<const char*> not_shown;  // none of these
    } cases[] = {
        // The bar at its full width of 30.
        {&WRITING, 200, {"capture: writing [#############.................]  45%  frame 81/180  show 168.2 s  0:21 left"}, {}},
        {&WRITING, 100, {"[", "frame 81/180", "show 168.2 s", "0:21 left"}, {}},
        {&WRITING, 80, {"[", " 45%", "frame 81/180", "0:21 left"}, {}},
        {&WRITING, 60, {"capture: writing", " 45%", "frame 81/180", "0:21 left"}, {"["}},
        {&WRITING, 40, {"45%", "0:21 left"}, {"[", "show"}},
        {&WRITING, 20, {"45%", "0:21 left"}, {"capture:"}},
        {&WRITING, 6, {"45%"}, {}},
        {&WRITING, 1, {}, {"%"}},
        {&SEEKING, 100, {"capture: seeking to 165.0 s [", " 45%", "show 74.3 s", "2:05 left"}, {"frame"}},
        {&SEEKING, 60, {"capture: seeking to 165.0 s", "45%", "2:05 left"}, {"[", "frame"}},
        {&SEEKING, 36, {"seeking", "45%", "2:05 left"}, {}},
        {&NOT_KNOWN, 80, {"frame 2/14228", "-:-- left"}, {}},
    };
    for (const auto& c : cases) {
        char line[256];
        format_progress_line(*c.view, c.columns, line, sizeof line);
        SCOPED_TRACE(testing::Message() << c.columns << " columns: \"" << line << "\"");
        EXPECT_LE(std::strlen(line), static_cast<size_t>(c.columns > 1 ? c.columns - 1 : 0));
        for (const char* ch = line; *ch; ++ch) {
            EXPECT_TRUE(*ch >= ' ' && *ch <= '~') << "character " << static_cast<int>(*ch);
        }
        for (const char* part : c.shown) {
            EXPECT_NE(std::strstr(line, part), nullptr) << "no \"" << part << "\"";
        }
        for (const char* part : c.not_shown) {
            EXPECT_EQ(std::strstr(line, part), nullptr) << "\"" << part << "\"";
        }
    }
    // Below its full width the bar takes the room there is.
    char wide[256];
    char wider[256];
    format_progress_line(WRITING, 80, wide, sizeof wide);
    format_progress_line(WRITING, 90, wider, sizeof wider);
    EXPECT_EQ(std::strlen(wide), 79u);
    EXPECT_EQ(std::strlen(wider), 89u);
}

// The plain lines of a log: the writing phase's as scripts read it (bench/run), the run-up
// with its own share.
TEST(CaptureProgress, LogLinesSayThePhase)
{
    char line[256];
    format_progress_log(WRITING, line, sizeof line);
    EXPECT_STREQ(line, "capture: 45% (frame 81 of 180, show 168.2 s), 0:21 left");
    format_progress_log(SEEKING, line, sizeof line);
    EXPECT_STREQ(line, "capture: seeking to 165.0 s, 45% (show 74.3 s), 2:05 left");
}

// The time left shown counts down while the estimates agree with it, follows a changed
// estimate within seconds without jumping, and stays between estimates that swing.
TEST(CaptureProgress, TimeLeftCountsDownAndFollowsEstimatesSmoothly)
{
    constexpr double STEP = 0.25;  // seconds between updates, as on a terminal
    EXPECT_EQ(smooth_seconds_left(-1.0, 0.0, 42.0), 42.0) << "the first estimate is shown as it is";

    double shown = 20.0;
    for (double t = STEP; t <= 10.0; t += STEP) {
        shown = smooth_seconds_left(shown, STEP, 20.0 - t);
        EXPECT_NEAR(shown, 20.0 - t, 1e-9);
    }

    // The estimate jumps from 3 s to 21 s, then counts down with the real time.
    shown = 3.0;
    double worst_step = 0.0;
    for (double t = STEP; t <= 12.0; t += STEP) {
        const double next = smooth_seconds_left(shown, STEP, 21.0 - t);
        worst_step = std::max(worst_step, std::abs(next - shown));
        shown = next;
        if (t >= 10.0) {
            EXPECT_NEAR(shown, 21.0 - t, 0.1 * (21.0 - t)) << "at " << t << " s";
        }
    }
    EXPECT_LT(worst_step, 2.0) << "one update moved the time left by " << worst_step << " s";

    // Estimates swinging between 10 s and 30 s.
    shown = 20.0;
    for (int i = 0; i < 40; ++i) {
        const double next = smooth_seconds_left(shown, STEP, i % 2 ? 30.0 : 10.0);
        EXPECT_LT(std::abs(next - shown), 2.0);
        EXPECT_GT(next, 10.0);
        EXPECT_LT(next, 30.0);
        shown = next;
    }
    EXPECT_GE(smooth_seconds_left(1.0, 5.0, 0.0), 0.0);
}

// Not a terminal: the width comes from COLUMNS, else 80.
TEST(CaptureProgress, ColumnsWithoutATerminal)
{
    const int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    setenv("COLUMNS", "57", 1);
    EXPECT_EQ(terminal_columns(fd), 57);
    setenv("COLUMNS", "wide", 1);
    EXPECT_EQ(terminal_columns(fd), 80);
    unsetenv("COLUMNS");
    EXPECT_EQ(terminal_columns(fd), 80);
    close(fd);
}

// The failure line counts the frames written in words that agree with the number, and names
// a temporary file that could not be removed.
TEST(CaptureFailure, LineSaysWhatIsLeft)
{
    fixed_step_rate = 10;
    fixed_step_ticks = 1;
    const struct {
        bool video;
        int64_t reached;
        const char* left_behind;
        const char* tail;  // the line ends so
    } cases[] = {
        {false, 10, "", "; no frame written to frames/\n"},
        {false, 11, "", "; 1 frame written to frames/ (frame_000010.png)\n"},
        {false, 12, "", "; 2 frames written to frames/ (frame_000010.png to frame_000011.png)\n"},
        {false, 11, "frames/frame_000011.png.Ab3xY9.partial (cannot remove it: Permission denied)",
         "; 1 frame written to frames/ (frame_000010.png); left behind: frames/frame_000011.png.Ab3xY9.partial "
         "(cannot remove it: Permission denied)\n"},
        {true, 12, "", "; frames/ not written\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = report_capture_failure("frames/", c.video, 10, c.reached, 20, c.left_behind);
        const std::string line = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(line);
        EXPECT_EQ(status, CAPTURE_FAILURE_STATUS);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        ASSERT_GE(line.size(), std::strlen(c.tail));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.tail)), c.tail);
    }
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

struct Difference {
    double worst_mean;  // the largest of the channels' mean absolute differences, 0..255
    double share_off;   // share of pixels with a channel off by more than PIXEL_OFF_THRESHOLD
    bool within_limits(double mean_limit = MEAN_DIFFERENCE_LIMIT, double off_limit = PIXELS_OFF_LIMIT) const
    {
        return worst_mean <= mean_limit && share_off <= off_limit;
    }
};

// Compares two RGB images of the same number of pixels.
static Difference difference(const unsigned char* a, const unsigned char* b, int64_t pixel_count)
{
    double sum[3] = {0, 0, 0};
    int64_t pixels_off = 0;
    for (int64_t p = 0; p < pixel_count; ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(static_cast<int>(a[p * 3 + c]) - static_cast<int>(b[p * 3 + c]));
            sum[c] += d;
            worst = std::max(worst, d);
        }
        pixels_off += worst > PIXEL_OFF_THRESHOLD ? 1 : 0;
    }
    double worst_mean = 0.0;
    for (double channel_sum : sum) {
        worst_mean = std::max(worst_mean, channel_sum / static_cast<double>(pixel_count));
    }
    return {worst_mean, static_cast<double>(pixels_off) / static_cast<double>(pixel_count)};
}

static void expect_like_golden(const GoldenFrame& golden)
{
    SCOPED_TRACE(golden.name);
    std::vector<unsigned char> expected = read_png(golden_path(golden.name));
    ASSERT_EQ(expected.size(), static_cast<size_t>(capture_width) * capture_height * 3)
        << "missing or bad " << golden_path(golden.name) << " (script/update-golden makes it)";
    const Difference d = difference(capture_pixels, expected.data(), int64_t{SHOW_WIDTH} * SHOW_HEIGHT);
    if (!d.within_limits()) {
        std::string actual = std::string("/tmp/golden_actual_") + golden.name + ".png";
        write_png(actual.c_str(), capture_pixels, capture_width, capture_height);
        ADD_FAILURE() << "mean difference " << d.worst_mean << " (limit " << MEAN_DIFFERENCE_LIMIT
                      << "), pixels off " << d.share_off << " (limit " << PIXELS_OFF_LIMIT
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
        take_capture_frame();
        ++n;
        if (update) {
            ASSERT_TRUE(write_png(golden_path(golden.name).c_str(), capture_pixels, capture_width, capture_height));
        } else {
            expect_like_golden(golden);
        }
    }
    close_window();
}

// GL errors raised since the last look, all of them taken off the queue.
static void expect_no_gl_error(const char* where, int64_t frame)
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        ADD_FAILURE() << "GL error 0x" << std::hex << error << std::dec << " " << where << " frame " << frame;
    }
}

// Whether `name` is in the comma-separated list `list`.
static bool listed(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* p = list; p && *p;) {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == length && std::strncmp(p, name, n) == 0) {
            return true;
        }
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// The golden moments reached by the fast-forward, each drawn seen as a capture's --from draws
// its first frame: lean enough to run under every GL implementation the suite tries (the
// gl.* tests run it under other drivers than the default). With QORVEL_EXPECT_RENDERER set, the
// renderer's name must contain it, so that a driver that silently fell back proves nothing.
// QORVEL_GOLDEN_SKIP lists moments a driver is known to draw against GL's rules: they are
// drawn and checked for GL errors, but not compared. Every frame, seen or not, is checked
// for GL errors.
TEST(GoldenFrames, MatchTheReferencesAfterFastForward)
{
    ASSERT_EQ(chdir(SHOW_FOLDER), 0) << SHOW_FOLDER;
    fixed_step_rate = GOLDEN_FPS;
    fixed_step_ticks = 1;
    ASSERT_TRUE(open_capture_window());
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    std::printf("GL renderer: %s\n", renderer);
    const char* expected_renderer = std::getenv("QORVEL_EXPECT_RENDERER");
    if (expected_renderer && *expected_renderer) {
        ASSERT_NE(std::strstr(renderer, expected_renderer), nullptr) << "expected a renderer with " << expected_renderer;
    }
    const char* skip = std::getenv("QORVEL_GOLDEN_SKIP");
    expect_no_gl_error("at start-up", 0);
    int64_t n = 0;
    for (const GoldenFrame& golden : GOLDEN_FRAMES) {
        SCOPED_TRACE(golden.name);
        begin_unseen_frames();
        for (; n < golden.frame; ++n) {
            draw_frame();
            advance_demo_clock();
            expect_no_gl_error("unseen", n);
        }
        end_unseen_frames();
        ASSERT_EQ(demo_time, static_cast<float>(capture_frame_time(golden.frame)));
        draw_capture_frame(true);
        take_capture_frame();
        expect_no_gl_error("seen", n);
        ++n;
        if (listed(skip, golden.name)) {
            std::printf("%s: drawn, not compared (QORVEL_GOLDEN_SKIP)\n", golden.name);
            continue;
        }
        expect_like_golden(golden);
    }
    close_window();
}

// --- The show at other sizes -------------------------------------------------------------

// A target of any size for one frame: a framebuffer object with the window's kind of colour
// and 16-bit depth, into which the picture is fitted as the shell fits it into a drawable.
class SizedFrame {
public:
    SizedFrame(int width, int height) : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3)
    {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~SizedFrame()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }
    bool complete() const { return complete_; }
    // Draws the show's frame at demo_time into this target, with black bars, and reads it
    // back upright; the window's own fit comes back afterwards. The clock is not moved.
    const std::vector<unsigned char>& draw()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        // What the bars must not keep; the show's own clear colour is put back.
        GLfloat clear_colour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
        fit_show_view(width_, height_);
        set_show_viewport(SHOW_WIDTH, SHOW_HEIGHT);
        draw_frame();
        finish_show_picture(false);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<unsigned char> rows(rgb_.size());
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        const size_t row = static_cast<size_t>(width_) * 3;
        for (int y = 0; y < height_; ++y) {
            std::memcpy(&rgb_[static_cast<size_t>(y) * row], &rows[static_cast<size_t>(height_ - 1 - y) * row], row);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fit_show_view(capture_width, capture_height);
        set_show_viewport(SHOW_WIDTH, SHOW_HEIGHT);
        return rgb_;
    }

private:
    int width_;
    int height_;
    std::vector<unsigned char> rgb_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {};
    bool complete_ = false;
};

// Each 2x2 block of a 1280x960 image averaged into one pixel of 640x480.
static std::vector<unsigned char> box_filter_half(const std::vector<unsigned char>& big)
{
    std::vector<unsigned char> small(static_cast<size_t>(SHOW_WIDTH) * SHOW_HEIGHT * 3);
    const size_t big_row = static_cast<size_t>(SHOW_WIDTH) * 2 * 3;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        for (int x = 0; x < SHOW_WIDTH; ++x) {
            for (int c = 0; c < 3; ++c) {
                const size_t at = static_cast<size_t>(2 * y) * big_row + static_cast<size_t>(2 * x) * 3 + c;
                const int sum = big[at] + big[at + 3] + big[at + big_row] + big[at + big_row + 3];
                small[(static_cast<size_t>(y) * SHOW_WIDTH + x) * 3 + c] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    return small;
}

// The frame drawn at 640x480 into the lower-left quarter of a black 1280x960 frame, as a
// window resized without the fit used to show it.
static std::vector<unsigned char> in_the_corner(const std::vector<unsigned char>& frame)
{
    std::vector<unsigned char> big(static_cast<size_t>(SHOW_WIDTH) * 2 * SHOW_HEIGHT * 2 * 3, 0);
    const size_t row = static_cast<size_t>(SHOW_WIDTH) * 3;
    for (int y = 0; y < SHOW_HEIGHT; ++y) {
        std::memcpy(&big[static_cast<size_t>(SHOW_HEIGHT + y) * row * 2], &frame[static_cast<size_t>(y) * row], row);
    }
    return big;
}

// A 1280x960 frame shrunk to 640x480 against the reference: measured on llvmpipe, the worst
// moment (zeziv) is off by a mean of 0.97 with 0.24 % of pixels off (author logo); the same
// frame drawn into the lower-left corner, as a resize without the fit showed it, is off by a
// mean of 3.4 at the least (the dark landscape at 10 s) and far more elsewhere.
constexpr double SIZE_MEAN_LIMIT = 1.5;
constexpr double SIZE_OFF_LIMIT = 0.005;

// Moments whose frame follows from the time alone (no per-frame motion), so that drawing it
// again at another size gives the same picture.
constexpr int64_t TIME_ONLY_FRAMES[] = {2050, 2250};

// The golden moments drawn at 1280x960 match the 640x480 references once shrunk with a box
// filter, and not when drawn into a corner; a 1920x1080 frame is the 1440x1080 one of the
// same moment between black bars of 240 columns.
TEST(AnySize, FramesMatchTheReferencesAtEverySize)
{
    ASSERT_EQ(chdir(SHOW_FOLDER), 0) << SHOW_FOLDER;
    fixed_step_rate = GOLDEN_FPS;
    fixed_step_ticks = 1;
    ASSERT_TRUE(open_capture_window());
    SizedFrame double_size(1280, 960);
    SizedFrame wide(1920, 1080);
    SizedFrame tall(1440, 1080);
    ASSERT_TRUE(double_size.complete() && wide.complete() && tall.complete());
    int64_t n = 0;
    for (const GoldenFrame& golden : GOLDEN_FRAMES) {
        SCOPED_TRACE(golden.name);
        for (; n < golden.frame; ++n) {
            draw_capture_frame(false);
        }
        std::vector<unsigned char> expected = read_png(golden_path(golden.name));
        ASSERT_FALSE(expected.empty());
        if (std::find(std::begin(TIME_ONLY_FRAMES), std::end(TIME_ONLY_FRAMES), n) != std::end(TIME_ONLY_FRAMES)) {
            const std::vector<unsigned char> w = wide.draw();
            const std::vector<unsigned char>& t = tall.draw();
            int64_t bar_pixels_lit = 0;
            double inside = 0.0;
            for (int y = 0; y < 1080; ++y) {
                for (int x = 0; x < 1920; ++x) {
                    const size_t at = (static_cast<size_t>(y) * 1920 + x) * 3;
                    if (x < 240 || x >= 1680) {
                        bar_pixels_lit += w[at] | w[at + 1] | w[at + 2] ? 1 : 0;
                    } else {
                        const size_t in = (static_cast<size_t>(y) * 1440 + (x - 240)) * 3;
                        for (int c = 0; c < 3; ++c) {
                            inside += std::abs(static_cast<int>(w[at + c]) - static_cast<int>(t[in + c]));
                        }
                    }
                }
            }
            EXPECT_EQ(bar_pixels_lit, 0) << "the bars are not black";
            EXPECT_LE(inside / (1440.0 * 1080 * 3), 0.01) << "1920x1080 differs from 1440x1080 inside";
        }
        const Difference big = difference(box_filter_half(double_size.draw()).data(), expected.data(),
                                          int64_t{SHOW_WIDTH} * SHOW_HEIGHT);
        const Difference corner = difference(box_filter_half(in_the_corner(expected)).data(),
                                             expected.data(), int64_t{SHOW_WIDTH} * SHOW_HEIGHT);
        std::printf("%s: 1280x960 mean %.3f off %.4f; in the corner mean %.3f off %.4f\n", golden.name,
                    big.worst_mean, big.share_off, corner.worst_mean, corner.share_off);
        EXPECT_TRUE(big.within_limits(SIZE_MEAN_LIMIT, SIZE_OFF_LIMIT))
            << "mean " << big.worst_mean << ", off " << big.share_off;
        EXPECT_FALSE(corner.within_limits(SIZE_MEAN_LIMIT, SIZE_OFF_LIMIT)) << "a frame in the corner passes";
        end_frame();
        ++n;
    }
    close_window();
}
