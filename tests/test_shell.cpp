// The application shell in-process, on SDL's offscreen driver (real Mesa, no display):
// window and context set-up and teardown, failure paths, the event handler, the
// projection, the loop's passes (taps, Escape, minimising, F1, quit) and the clocks.
#include "core/clock.h"
#include "desktop/loop.h"
#include "program/program.h"
#include "program/options.h"
#include "core/show_view.h"
#include "desktop/window.h"
#include "tests/support/loop_driver.h"
#include "tests/support/no_display.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The shell keeps its state in globals that outlive a test, so this puts back the start values:
// fullscreen pretended on, the window active, a 45-degree field of view, no key held, no taps and
// the clock at 0. The fixture and each OpenWindowFailure row call it.
static void reset_shell_state()
{
    fullscreen = true;
    window_active = true;
    field_of_view = 45.0f;
    for (bool& k : key_down) {
        k = false;
    }
    sync_tick_count = 0;
    for (float& t : sync_ticks) {
        t = 0.0f;
    }
    demo_time = 0.0f;
}

// An open 640x480 window and context, the fixed-step clock at 10 frames per second.
class ShellTest : public ::testing::Test {
protected:
    // Requires the offscreen driver and opens a 640x480 window asking for 32 colour bits, not
    // fullscreen. Events queued by the opening are handled here so they do not reach a test's
    // first pass. window_active is set again in case one of those events cleared it. Rate 10 with
    // 1 tick makes each frame 1/10 s, and the clock starts only after these are set.
    void SetUp() override
    {
        ASSERT_TRUE(no_display);
        reset_shell_state();
        ASSERT_TRUE(open_window(window_title, 640, 480, 32, false));
        drain_events();
        window_active = true;
        fixed_step_rate = 10;
        fixed_step_ticks = 1;
        fixed_step_frames = 0;
        start_demo_clock();
    }
    void TearDown() override
    {
        close_window();
        // Rate 0 puts the real counter back in charge for the tests that follow.
        fixed_step_rate = 0;
    }
    // Feeds queued events straight to handle_window_event, with no loop pass, so the handler's
    // effect can be checked alone.
    static void drain_events()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handle_window_event(event);
        }
    }
    // Builds a key event as SDL delivers one, with its state matching its type. If the push fails,
    // the ASSERT inside this void helper returns only from the helper, and the test goes on.
    static void push_key(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // For size events, data1 and data2 carry the new width and height.
    static void push_window_event(Uint8 what, int data1 = 0, int data2 = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

TEST_F(ShellTest, OpenWindowGivesCurrentContextAndFullViewport)
{
    EXPECT_NE(main_window, nullptr);
    // The SDL window doubles as the device context.
    EXPECT_EQ(device_context, main_window);
    EXPECT_NE(gl_context, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), gl_context);
    // Written by open_window: reset_shell_state had set it true.
    EXPECT_FALSE(fullscreen);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(main_window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    // 16 depth bits, though 32 colour bits were asked for.
    EXPECT_EQ(depth_bits, 16);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // The compatibility profile is needed by the fixed-function calls used throughout.
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One set_projection call and what it should give. viewport_height is the height the viewport
// takes (1 where the window reports 0), and aspect is width over that height.
struct ProjectionCase {
    float fov;        // degrees
    int width;
    int height;
    int viewport_height;
    double aspect;
};

TEST_F(ShellTest, SetProjectionSetsViewportAndPerspective)
{
    const ProjectionCase cases[] = {
        {45.0f, 640, 480, 480, 640.0 / 480.0},
        {135.0f, 640, 480, 480, 640.0 / 480.0},
        {45.0f, 300, 0, 1, 300.0},  // a minimised window reports height 0
        {45.0f, 128, 128, 128, 1.0},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fov << " degrees, " << c.width << "x" << c.height);
        field_of_view = c.fov;
        // Both matrices are spoiled with a translation first, so the checks show that
        // set_projection reloads each one and ends in modelview mode.
        glMatrixMode(GL_PROJECTION);
        glTranslatef(1.0f, 2.0f, 3.0f);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1.0f, 2.0f, 3.0f);
        set_projection(c.width, c.height);

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.viewport_height);

        // The near plane arrives as the float 0.1f, so the expected value widens that float, not
        // the exact 0.1.
        const double near = static_cast<double>(0.1f);
        const double far = 100.0;
        // Same form as gluPerspective, with f = 1 / tan(fov / 2). At 45 degrees f is about 2.414,
        // so at 4:3 p[0] is about 1.811, and p[10] = 100.1 / -99.9, about -1.002.
        const double f = 1.0 / std::tan(c.fov * M_PI / 360.0);
        float p[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        EXPECT_NEAR(p[0], f / c.aspect, 1e-5 * f / c.aspect);
        EXPECT_NEAR(p[5], f, 1e-5 * f);
        EXPECT_NEAR(p[10], (far + near) / (near - far), 1e-6);
        EXPECT_NEAR(p[14], 2.0 * far * near / (near - far), 1e-7);
        EXPECT_FLOAT_EQ(p[11], -1.0f);

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        float m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "modelview element " << i;
        }
    }
    // The render-texture viewport is 128 x 128 whatever window size came last.
    set_render_texture_viewport();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 128);
}

// A new window size fits the picture to the drawable again and sets the show's own 4:3
// projection: the viewport is never the window's bare size (which, before, put the rest of
// the frame into a corner after the next render-texture copy).
TEST_F(ShellTest, SizeEventKeepsTheWholePicture)
{
    field_of_view = 45.0f;
    // A 320x1 viewport is set first, so only the event handler can produce 640x480. The event's
    // own 320x0 is not used; the drawable's size is.
    set_projection(320, 1);
    push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 0);
    drain_events();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    float p[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // p[0] is f over the aspect and p[5] is f, so their ratio is the aspect itself, 4:3.
    EXPECT_NEAR(p[5] / p[0], 640.0 / 480.0, 1e-5);
}

// The picture is the largest 4:3 rectangle centred in the drawable; the show's viewports and
// the blur's corner lie inside it, and the scissor keeps clears off the bars.
TEST_F(ShellTest, PictureFitsCentredIn43)
{
    // The limiting side gives the other by 4:3, rounded down, and the remainder is split evenly.
    // 1920x1080 gives 1080 x 4/3 = 1440 wide at x = (1920 - 1440) / 2 = 240. 1280x1024 gives 960
    // high at y = 32. 333x1000 gives 249.75, so 249, at y = (1000 - 249) / 2 = 375.5, so 375.
    const struct {
        int drawable_width;
        int drawable_height;
        int x, y, width, height;
    } cases[] = {
        {640, 480, 0, 0, 640, 480},
        {1920, 1080, 240, 0, 1440, 1080},
        {3840, 2160, 480, 0, 2880, 2160},
        {1440, 1080, 0, 0, 1440, 1080},
        {1280, 1024, 0, 32, 1280, 960},
        {1366, 768, 171, 0, 1024, 768},
        {333, 1000, 0, 375, 333, 249},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drawable_width << "x" << c.drawable_height);
        fit_show_view(c.drawable_width, c.drawable_height);
        EXPECT_EQ(show_view.x, c.x);
        EXPECT_EQ(show_view.y, c.y);
        EXPECT_EQ(show_view.width, c.width);
        EXPECT_EQ(show_view.height, c.height);
        // Given the show's own 640x480, the viewport comes out as the picture rectangle.
        set_projection(640, 480);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], c.x);
        EXPECT_EQ(viewport[1], c.y);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        // The 128 x 128 corner starts at the picture's origin, not the drawable's.
        set_render_texture_viewport();
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], c.x);
        EXPECT_EQ(viewport[1], c.y);
        EXPECT_EQ(viewport[2], 128);
        EXPECT_EQ(viewport[3], 128);
        // Scissoring is on exactly when the picture differs from the drawable, that is, when there
        // are bars.
        const bool bars = c.width != c.drawable_width || c.height != c.drawable_height;
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), bars ? GL_TRUE : GL_FALSE);
    }
    // A drawable without area (a minimised window) keeps the last fit.
    fit_show_view(0, 0);
    // 333 is the width from the last row, kept.
    EXPECT_EQ(show_view.width, 333);
    // Puts the fit back to the fixture's 640x480 window.
    fit_show_view(640, 480);
}

TEST_F(ShellTest, CloseWindowLeavesEveryHandleNullAndCanRunAgain)
{
    close_window();
    EXPECT_EQ(main_window, nullptr);
    EXPECT_EQ(device_context, nullptr);
    EXPECT_EQ(gl_context, nullptr);
    // Closing a second time, then restoring the desktop, must not bring a handle back.
    close_window();
    restore_desktop();
    EXPECT_EQ(main_window, nullptr);
}

TEST_F(ShellTest, LaterOpenKeepsTheFirstColourBits)
{
    close_window();
    // The second open asks for 16 colour bits, yet pixel_format and the context keep the first
    // open's 32 (8 bits of red).
    ASSERT_TRUE(open_window(window_title, 640, 480, 16, false));
    EXPECT_EQ(pixel_format.color_bits, 32);
    EXPECT_EQ(pixel_format.depth_bits, 16);
    EXPECT_EQ(pixel_format.stencil_bits, 0);
    int red = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    EXPECT_EQ(red, 8);
}

TEST(VirtualKeyCode, TranslatesSdlKeys)
{
    // SDL keycodes become the shell's key_down indices: a letter gives its upper-case character, a
    // digit its own, and a key without a mapping gives 0.
    const struct {
        SDL_Keycode key;
        int code;
    } cases[] = {
        {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20}, {SDLK_F1, 0x70}, {SDLK_F12, 0x7B},
        {SDLK_a, 'A'},       {SDLK_z, 'Z'},      {SDLK_0, '0'},   {SDLK_9, '9'},
        {SDLK_LEFT, 0x25},   {SDLK_UP, 0x26},    {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},
        {SDLK_RETURN, 0x0D}, {SDLK_MENU, 0},     {SDLK_UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(virtual_key_code(c.key), c.code) << SDL_GetKeyName(c.key);
    }
}

TEST_F(ShellTest, KeyEventsSetAndClearFlagsExceptWithAlt)
{
    push_key(SDL_KEYDOWN, SDLK_a);
    push_key(SDL_KEYDOWN, SDLK_F1);
    // A key pressed with Alt held is ignored, so Space sets nothing here.
    push_key(SDL_KEYDOWN, SDLK_SPACE, KMOD_LALT);
    drain_events();
    EXPECT_TRUE(key_down['A']);
    EXPECT_TRUE(key_down[VK_F1]);
    EXPECT_FALSE(key_down[VK_SPACE]);

    push_key(SDL_KEYUP, SDLK_a);
    // A key released with Alt held is ignored too, so F1 stays down.
    push_key(SDL_KEYUP, SDLK_F1, KMOD_RALT);
    drain_events();
    EXPECT_FALSE(key_down['A']);
    EXPECT_TRUE(key_down[VK_F1]);
}

TEST_F(ShellTest, OnlyMinimisingClearsWindowActive)
{
    // Losing focus does not stop drawing; only minimising clears the flag, and restoring sets it
    // again.
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    drain_events();
    EXPECT_TRUE(window_active);
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    drain_events();
    EXPECT_FALSE(window_active);
    push_window_event(SDL_WINDOWEVENT_RESTORED);
    drain_events();
    EXPECT_TRUE(window_active);
}

TEST_F(ShellTest, CloseRequestsEndTheLoopWithStatusZero)
{
    // A window close event and an application quit must each end the loop.
    const SDL_EventType requests[] = {SDL_WINDOWEVENT, SDL_QUIT};
    for (SDL_EventType type : requests) {
        SCOPED_TRACE(type);
        SDL_Event event{};
        event.type = type;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // 99 shows that the status was written, not left as it was.
        int exit_code = 99;
        PassResult r = PassResult::go_on;
        // Up to 100 passes to reach the event; the loop stops at the first result other than
        // go_on.
        for (int i = 0; i < 100 && r == PassResult::go_on; ++i) {
            r = run_loop_pass(&exit_code);
        }
        EXPECT_EQ(r, PassResult::loop_ended);
        EXPECT_EQ(exit_code, 0);
        EXPECT_NE(main_window, nullptr);  // torn down later, by the caller of the loop
    }
}

TEST_F(ShellTest, QuitMessageCarriesItsExitCode)
{
    // The code given to post_quit_message comes back as the exit status.
    post_quit_message(3);
    int exit_code = 0;
    EXPECT_EQ(run_until_frame_pass(&exit_code), PassResult::loop_ended);
    EXPECT_EQ(exit_code, 3);
}

TEST_F(ShellTest, SpaceRecordsOneTickPerEventFreePass)
{
    int exit_code = 0;
    // Key-down and its auto-repeat before a frame pass: one tick, at the frame's time.
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    // The second key-down stands for auto-repeat.
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    ASSERT_EQ(sync_tick_count, 1);
    // The tick carries the demo_time of the frame pass that took it, and that pass clears the
    // flag.
    EXPECT_EQ(sync_ticks[0], demo_time);
    EXPECT_FALSE(key_down[VK_SPACE]);

    // Still held over more frames, then released: no more ticks.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    }
    push_key(SDL_KEYUP, SDLK_SPACE);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    // Holding the key over more frames and releasing it add nothing.
    EXPECT_EQ(sync_tick_count, 1);

    // Down and up both taken before a frame pass (a quick tap on a slow frame): the press is
    // latched and counts once, at the time of the frame that acts on it.
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYUP, SDLK_SPACE);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    ASSERT_EQ(sync_tick_count, 2);
    EXPECT_EQ(sync_ticks[1], demo_time);
    EXPECT_FALSE(key_down[VK_SPACE]);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    // A pass with no new press adds nothing.
    EXPECT_EQ(sync_tick_count, 2);
}

TEST_F(ShellTest, QuickEscapeAndF1AreActedOnOnce)
{
    int exit_code = 0;
    // F1 down and up before a frame pass: one rebuild (to a window: see
    // F1RebuildsTheWindowAndTheClockGoesOn for why fullscreen is pretended first).
    fullscreen = true;
    push_key(SDL_KEYDOWN, SDLK_F1);
    push_key(SDL_KEYUP, SDLK_F1);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(key_down[VK_F1]);
    // The press was taken once: a second pass leaves the window mode as it is.
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    EXPECT_FALSE(fullscreen);

    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    // Releasing Escape before the pass does not lose it: the loop still ends, with status 0.
    EXPECT_EQ(run_until_frame_pass(&exit_code), PassResult::loop_ended);
    EXPECT_EQ(exit_code, 0);
}

TEST_F(ShellTest, TapsBeyondCapacityAreIgnored)
{
    int exit_code = 0;
    // Each tap is a key-down with no key-up; the frame pass clears the flag, so the next key-down
    // counts anew. Taps past SYNC_TICK_CAPACITY change neither the count nor the stored times.
    float expected[SYNC_TICK_CAPACITY] = {};
    for (int tap = 0; tap < SYNC_TICK_CAPACITY + 5; ++tap) {
        push_key(SDL_KEYDOWN, SDLK_SPACE);
        ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
        if (tap < SYNC_TICK_CAPACITY) {
            expected[tap] = demo_time;
        }
    }
    EXPECT_EQ(sync_tick_count, SYNC_TICK_CAPACITY);
    for (int i = 0; i < SYNC_TICK_CAPACITY; ++i) {
        EXPECT_EQ(sync_ticks[i], expected[i]) << "tick " << i;
    }
}

TEST_F(ShellTest, EscapeEndsTheLoopAndTheSameFrameStillRecordsTaps)
{
    int exit_code = 0;
    // One frame first, so demo_time is past 0 (0.1 s) and the check on it means something.
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    const float before = demo_time;
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(run_until_frame_pass(&exit_code), PassResult::loop_ended);
    // The ending pass leaves the Escape flag set.
    EXPECT_TRUE(key_down[VK_ESCAPE]);
    EXPECT_EQ(demo_time, before);  // the ending pass does not read the clock
    ASSERT_EQ(sync_tick_count, 1);
    // The Space tap of the same frame is still recorded, at the unchanged time.
    EXPECT_EQ(sync_ticks[0], before);
    EXPECT_EQ(exit_code, 0);
}

TEST_F(ShellTest, MinimisedWindowIsNotDrawnButTheClockGoesOn)
{
    int exit_code = 0;
    // Magenta, which any drawing or clearing would overwrite.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
        // At 10 frames a second, each pass adds 0.1 s even while nothing is drawn.
        EXPECT_FLOAT_EQ(demo_time, frame * 0.1f);
    }
    EXPECT_FALSE(window_active);
    unsigned char pixel[4] = {};
    // glFinish before reading, so the read sees every earlier command.
    glFinish();
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);

    // Escape ends the loop while minimised too.
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(run_until_frame_pass(&exit_code), PassResult::loop_ended);
}

TEST_F(ShellTest, F1RebuildsTheWindowAndTheClockGoesOn)
{
    int exit_code = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    }
    const float before = demo_time;
    // The clock's counter origin must survive the rebuild.
    const int64_t start = counter_start;
    // A state the start-up never sets: a new context has the default again.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    // This display has no 640x480 mode; pretend the first window was the fullscreen one so
    // that F1 asks for a window, which the offscreen driver can give.
    fullscreen = true;
    push_key(SDL_KEYDOWN, SDLK_F1);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    ASSERT_NE(main_window, nullptr);
    GLint pack_alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    // 4 is GL's default pack alignment, so reading it shows the rebuild made a new context.
    EXPECT_EQ(pack_alignment, 4);
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(key_down[VK_F1]);
    EXPECT_EQ(counter_start, start);
    ASSERT_EQ(run_until_frame_pass(&exit_code), PassResult::go_on);
    // The clock runs on from where it was, not from 0.
    EXPECT_GT(demo_time, before);
}

TEST_F(ShellTest, F1ToARefusedModeLosesTheWindow)
{
    int exit_code = 0;
    // From the fixture's window, F1 asks for fullscreen, which the offscreen display refuses. The
    // window is lost and the loop reports it with window_lost.
    testing::internal::CaptureStderr();
    push_key(SDL_KEYDOWN, SDLK_F1);
    EXPECT_EQ(run_until_frame_pass(&exit_code), PassResult::window_lost);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("window: ERROR: Program Will Now Close."), std::string::npos) << err;
    EXPECT_EQ(main_window, nullptr);
    EXPECT_EQ(gl_context, nullptr);
}

// open_window's failures, each with its message (on stderr here, since no box can be shown).
TEST(OpenWindowFailure, ReportsAndLeavesNothingOpen)
{
    ASSERT_TRUE(no_display);
    const struct {
        const char* driver;
        bool fullscreen;
        std::vector<std::string> messages;
    } cases[] = {
        {"no_such_driver", false, {"window: ERROR: Failed To Register The Window Class."}},
        {"dummy", false, {"window: ERROR: Window Creation Error."}},
        // The offscreen display has no 640x480 mode, and the question gets no answer.
        {"offscreen", true,
         {"window: Tesk GL: The Requested Fullscreen Mode Is Not Supported By Your Video Card. "
          "Use Windowed Mode Instead?",
          "window: ERROR: Program Will Now Close."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        reset_shell_state();
        // Each row opens through its own driver.
        setenv("SDL_VIDEODRIVER", c.driver, 1);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open_window(window_title, 640, 480, 32, c.fullscreen));
        std::string err = testing::internal::GetCapturedStderr();
        for (const std::string& m : c.messages) {
            // Each message must appear as a whole line.
            EXPECT_NE(err.find(m + "\n"), std::string::npos) << err;
        }
        EXPECT_EQ(main_window, nullptr);
        EXPECT_EQ(device_context, nullptr);
        EXPECT_EQ(gl_context, nullptr);
        // Nobody said No (a box that cannot be shown answers nothing): a failure, status 3.
        EXPECT_FALSE(open_declined);
        close_window();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);  // so that the next row's driver is taken
    }
    // The offscreen driver goes back for the tests that follow.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST(FixedStepClock, FrameTimeComesFromIntegersWithoutDrift)
{
    const struct {
        int64_t rate;
        int64_t ticks;
        int64_t frames;
        float expected;
    } cases[] = {
        {60, 1, 3600, 60.0f},
        {30000, 1001, 30000, 1001.0f},
        {3, 1, 1, static_cast<float>(1.0 / 3.0)},
        {60, 1, 14228, static_cast<float>(14228.0 / 60.0)},
        {1000000, 1, 237119583, static_cast<float>(237.119583)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.ticks << " frame " << c.frames);
        // demo_time is frames x ticks / rate, worked out from integers. 3600 frames at 60 give 60
        // s, and 30000 frames at 30000/1001 give 30000 x 1001 / 30000 = 1001 s exactly. Exact
        // equality after millions of steps shows no error builds up.
        fixed_step_rate = c.rate;
        fixed_step_ticks = c.ticks;
        fixed_step_frames = 0;
        start_demo_clock();
        for (int64_t n = 0; n < c.frames; ++n) {
            advance_demo_clock();
        }
        EXPECT_EQ(demo_time, c.expected);
    }
    // Back to the real clock.
    fixed_step_rate = 0;
}

TEST(RealClock, StartsAtZeroAndFollowsTheCounter)
{
    fixed_step_rate = 0;
    start_demo_clock();
    // The counter must tick.
    EXPECT_GT(counter_frequency, 0);
    SDL_Delay(20);
    advance_demo_clock();
    const double expected = static_cast<double>(counter_now - counter_start) /
                            static_cast<double>(counter_frequency);
    // demo_time must equal the counter's elapsed ticks over its frequency, cast to float. After a
    // 20 ms delay it is at least 15 ms, which leaves room for timer slack.
    EXPECT_EQ(demo_time, static_cast<float>(expected));
    EXPECT_GE(demo_time, 0.015f);
}

// A refused command line gets one line that names the problem and points to --help,
// without the whole usage, which would bury it.
static void expect_one_short_complaint(const std::string& err)
{
    const std::string hint = "; see qorvel-demo --help\n";
    // Exactly one line, starting with the program name, ending with the pointer to --help, and at
    // most 120 characters long; rfind from position 0 checks the start.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("qorvel-demo: ", 0), 0u) << err;
    EXPECT_TRUE(err.size() > hint.size() && err.compare(err.size() - hint.size(), hint.size(), hint) == 0) << err;
    EXPECT_LE(err.size(), 120u) << err;
}

TEST(Options, ParsesTheCommandLine)
{
    const struct {
        std::vector<const char*> args;
        OptionsVerdict verdict;
        ModeChoice mode;
        int64_t rate;
        int64_t ticks;
    } cases[] = {
        {{}, OptionsVerdict::run, ModeChoice::ask_user, 0, 1},
        {{"--windowed"}, OptionsVerdict::run, ModeChoice::windowed_mode, 0, 1},
        {{"--fullscreen"}, OptionsVerdict::run, ModeChoice::fullscreen_mode, 0, 1},
        // Two window modes no longer let the last one win silently.
        {{"--fullscreen", "--windowed"}, OptionsVerdict::exit_usage, ModeChoice::fullscreen_mode, 0, 1},
        {{"--desktop"}, OptionsVerdict::run, ModeChoice::desktop_mode, 0, 1},
        {{"--desktop", "--fullscreen"}, OptionsVerdict::exit_usage, ModeChoice::desktop_mode, 0, 1},
        {{"-h"}, OptionsVerdict::exit_success, ModeChoice::ask_user, 0, 1},
        {{"--fps", "60"}, OptionsVerdict::run, ModeChoice::ask_user, 60, 1},
        {{"--fps", "30000/1001", "--windowed"}, OptionsVerdict::run, ModeChoice::windowed_mode, 30000, 1001},
        {{"--fps=25"}, OptionsVerdict::run, ModeChoice::ask_user, 25, 1},
        {{"--help"}, OptionsVerdict::exit_success, ModeChoice::ask_user, 0, 1},
        {{"--version"}, OptionsVerdict::exit_success, ModeChoice::ask_user, 0, 1},
        {{"--fps"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "0"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "60/0"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "60/"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "-60"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "6x"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--fps", "99999999999999999999"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--bogus"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"windowed"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--data", "/srv/show", "--windowed"}, OptionsVerdict::run, ModeChoice::windowed_mode, 0, 1},
        {{"--data"}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
        {{"--data", ""}, OptionsVerdict::exit_usage, ModeChoice::ask_user, 0, 1},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Every global that parse_args can write is reset for each row, and joined receives the
        // row's arguments for the trace.
        mode_choice = ModeChoice::ask_user;
        fixed_step_rate = 0;
        fixed_step_ticks = 1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        OptionsVerdict verdict = parse_args(c.args, &joined);
        SCOPED_TRACE(joined);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict, c.verdict);
        // When two window modes clash, the mode from the first option stays set, as the
        // conflicting rows show.
        EXPECT_EQ(mode_choice, c.mode);
        if (verdict == OptionsVerdict::run) {
            // --fps N/D sets rate N and D ticks; a plain N leaves ticks at 1.
            EXPECT_EQ(fixed_step_rate, c.rate);
            EXPECT_EQ(fixed_step_ticks, c.ticks);
        }
        if (verdict == OptionsVerdict::exit_usage) {
            // Usage errors are written to stderr only.
            expect_one_short_complaint(err);
        } else {
            EXPECT_EQ(err, "");
        }
        // stdout carries text only for exit_success (help and version); a run prints nothing.
        EXPECT_EQ(out.empty(), verdict != OptionsVerdict::exit_success) << out;
    }
    fixed_step_rate = 0;
    // The --data rows set the folder, so it is cleared for later tests.
    data_folder = nullptr;
}

// Size, pacing and multisampling: each value in both spellings, and every bad one refused
// with one short line.
TEST(Options, SizePacingAndMultisampling)
{
    // Limits in these rows: sizes from 320x240 to 8192x8192, --max-fps above 0 and up to 1000,
    // --msaa 2, 4, 8 or 16. --overwrite without --capture is refused, as is --max-fps or --desktop
    // with --capture.
    const struct {
        std::vector<const char*> args;
        OptionsVerdict verdict;
        int width;
        int height;
        double max_fps;
        int samples;
    } cases[] = {
        {{}, OptionsVerdict::run, 640, 480, 0.0, 0},
        {{"--size", "1920x1080"}, OptionsVerdict::run, 1920, 1080, 0.0, 0},
        {{"--size=3840x2160", "--desktop"}, OptionsVerdict::run, 3840, 2160, 0.0, 0},
        {{"--size", "1919x1079"}, OptionsVerdict::run, 1919, 1079, 0.0, 0},
        {{"--max-fps", "60"}, OptionsVerdict::run, 640, 480, 60.0, 0},
        {{"--max-fps=59.94", "--windowed"}, OptionsVerdict::run, 640, 480, 59.94, 0},
        {{"--msaa", "4"}, OptionsVerdict::run, 640, 480, 0.0, 4},
        {{"--size", "0x0"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "1x1"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "100000x100000"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "8193x4320"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "abc"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "-640x480"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "640x"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size", "640x480x3"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--size"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--max-fps", "0"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--max-fps", "-30"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--max-fps", "fast"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--max-fps", "1e9"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--max-fps", "60", "--capture", "a.mp4"}, OptionsVerdict::exit_usage, 640, 480, 60.0, 0},
        {{"--msaa", "3"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--msaa", "0"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--msaa", "32"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--overwrite"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--windowed", "--desktop"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
        {{"--desktop", "--capture", "a.mp4"}, OptionsVerdict::exit_usage, 640, 480, 0.0, 0},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Each row starts from the defaults: 640x480, no pacing, no multisampling and no capture.
        mode_choice = ModeChoice::ask_user;
        capture_path = nullptr;
        capture_overwrite = false;
        window_width = 640;
        window_height = 480;
        max_frames_per_second = 0.0;
        multisample_count = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        OptionsVerdict verdict = parse_args(c.args, &joined);
        SCOPED_TRACE(joined);
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict, c.verdict);
        if (verdict == OptionsVerdict::run) {
            EXPECT_EQ(window_width, c.width);
            EXPECT_EQ(window_height, c.height);
            EXPECT_EQ(max_frames_per_second, c.max_fps);
            EXPECT_EQ(multisample_count, c.samples);
            EXPECT_EQ(err, "");
        } else {
            expect_one_short_complaint(err);
        }
    }
    // The defaults go back for later tests.
    window_width = 640;
    window_height = 480;
    max_frames_per_second = 0.0;
    multisample_count = 0;
    capture_path = nullptr;
    mode_choice = ModeChoice::ask_user;
}

// Each kind of complaint, word for word: a bad value names what the option takes, with its
// range.
TEST(Options, EachComplaintNamesTheProblemAndWhatTheOptionTakes)
{
    // An abbreviation that fits several options lists them all. --from is checked against the
    // show's end at 237.12 s.
    const struct {
        std::vector<const char*> args;
        const char* problem;  // the line between "qorvel-demo: " and "; see qorvel-demo --help"
    } cases[] = {
        {{"--size", "10x10"}, "bad --size '10x10' (WIDTHxHEIGHT from 320x240 to 8192x8192)"},
        {{"--fps", "0"}, "bad --fps '0' (N or N/D, N and D from 1 to 1000000)"},
        {{"--fps=30/0"}, "bad --fps '30/0' (N or N/D, N and D from 1 to 1000000)"},
        {{"--max-fps", "0"}, "bad --max-fps '0' (frames a second, more than 0 and up to 1000)"},
        {{"--msaa", "3"}, "bad --msaa '3' (samples a pixel: 2, 4, 8 or 16)"},
        {{"--from", "-1"}, "bad --from '-1' (seconds of show time, from 0 to 1000000)"},
        {{"--capture", "a.mp4", "--to", "nan"}, "bad --to 'nan' (seconds of show time, from 0 to 1000000)"},
        {{"--size"}, "--size needs a value (WIDTHxHEIGHT from 320x240 to 8192x8192)"},
        {{"--windowed", "--from"}, "--from needs a value (seconds of show time, from 0 to 1000000)"},
        {{"--capture", ""}, "--capture needs a value (a video file, or a folder ending in '/' for PNG frames)"},
        {{"--data", ""}, "--data needs a value (the folder that holds data/ and the soundtrack)"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--windowed=yes"}, "--windowed takes no value"},
        {{"--f"}, "'--f' could be --fullscreen, --fps, --from"},
        {{"windowed"}, "unexpected argument 'windowed' (options begin with --)"},
        {{"--windowed", "--desktop"}, "--windowed and --desktop do not go together"},
        {{"--from", "300"}, "--from 300 lies after the show's end at 237.12 s"},
        {{"--to", "3"}, "--to applies only with --capture"},
        {{"--overwrite"}, "--overwrite applies only with --capture"},
        {{"--capture", "a.mp4", "--desktop"}, "--desktop does not go with --capture, which draws off screen"},
        {{"--max-fps", "60", "--capture", "a.mp4"}, "--max-fps paces live play, not a capture"},
        {{"--capture", "a.mp4", "--from", "2", "--to", "2"}, "--to 2 does not lie after --from 2"},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Every value a row can set is reset first, including those of --capture, --from and --to.
        mode_choice = ModeChoice::ask_user;
        capture_path = nullptr;
        start_moment = 0.0;
        capture_to = -1.0;
        capture_overwrite = false;
        max_frames_per_second = 0.0;
        testing::internal::CaptureStderr();
        const OptionsVerdict verdict = parse_args(c.args, &joined);
        SCOPED_TRACE(joined);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(verdict, OptionsVerdict::exit_usage);
        EXPECT_EQ(err, std::string("qorvel-demo: ") + c.problem + "; see qorvel-demo --help\n");
    }
    // Puts back every global the rows could change.
    mode_choice = ModeChoice::ask_user;
    capture_path = nullptr;
    start_moment = 0.0;
    capture_to = -1.0;
    capture_overwrite = false;
    max_frames_per_second = 0.0;
    data_folder = nullptr;
    window_width = 640;
    window_height = 480;
    fixed_step_rate = 0;
    fixed_step_ticks = 1;
}

TEST(DemoMain, BadOptionExitsWithStatusTwoAndOpensNothing)
{
    // demo_main takes a C-style argv; the bad option must make it return 2 before any window
    // opens.
    char name[] = "qorvel-demo";
    char bad[] = "--nonsense";
    char* argv[] = {name, bad, nullptr};
    // Capturing stderr keeps the complaint out of the test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(demo_main(2, argv), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(main_window, nullptr);
}
