// Key storms through the real loop (offscreen driver, fixed-step clock): thousands of
// key-downs and key-ups, auto-repeat included, change the key flags and nothing else, and
// presses of space and F1 between two frames count once; of a long run of space taps only
// the first twenty are kept.
#include "core/clock.h"
#include "desktop/window.h"
#include "tests/support/loop_driver.h"
#include "tests/support/no_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void push_key(Uint32 type, SDL_Keycode key, bool repeat)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Everything a key could wrongly change.
struct Snapshot {
    SDL_Window* window;
    bool fullscreen_mode;
    bool active;
    float fov;
    int ticks;
    int64_t frames;
};
Snapshot snapshot()
{
    return {main_window, fullscreen, window_active, field_of_view, sync_tick_count, fixed_step_frames};
}

// Keys the loop does not act on, letters and digits and the rest of the keyboard.
const SDL_Keycode STORM_KEYS[] = {SDLK_a, SDLK_z, SDLK_0, SDLK_9, SDLK_RETURN, SDLK_TAB,
                                  SDLK_LEFT, SDLK_UP, SDLK_F2, SDLK_F12, SDLK_LSHIFT,
                                  SDLK_KP_5, SDLK_DELETE, SDLK_MENU, SDLK_PRINTSCREEN};

class KeyStorm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(no_display);
        std::memset(key_down, 0, sizeof key_down);
        sync_tick_count = 0;
        ASSERT_TRUE(open_window(window_title, 640, 480, 32, false));
        fixed_step_rate = 10;
        fixed_step_ticks = 1;
        fixed_step_frames = 0;
        start_demo_clock();
        ASSERT_TRUE(run_frame_pass());
    }
    void TearDown() override
    {
        close_window();
        fixed_step_rate = 0;
    }
};

}  // namespace

TEST_F(KeyStorm, ThousandsOfPressesChangeOnlyTheirFlags)
{
    const Snapshot before = snapshot();
    // 6000 events between two frames: every key down, repeated, then up again.
    for (int round = 0; round < 100; ++round) {
        for (SDL_Keycode key : STORM_KEYS) {
            push_key(SDL_KEYDOWN, key, false);
            push_key(SDL_KEYDOWN, key, true);
            push_key(SDL_KEYUP, key, false);
        }
        // Space down and up again before any frame: latched, so one tick in all (the
        // presses are taken between the same two frames and would all have its time).
        push_key(SDL_KEYDOWN, SDLK_SPACE, false);
        push_key(SDL_KEYUP, SDLK_SPACE, false);
    }
    ASSERT_TRUE(run_frame_pass());
    const Snapshot after = snapshot();
    EXPECT_EQ(after.window, before.window);
    EXPECT_EQ(after.fullscreen_mode, before.fullscreen_mode);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(after.fov, before.fov);
    EXPECT_EQ(after.ticks, 1);
    EXPECT_EQ(after.frames, before.frames + 1);
    for (int vk = 0; vk < KEY_COUNT; ++vk) {
        EXPECT_FALSE(key_down[vk]) << vk;
    }

    // F1 down and up a hundred times before a frame: one rebuild, to a window (this display
    // has no 640x480 mode, so the first window is taken for the fullscreen one).
    fullscreen = true;
    for (int round = 0; round < 100; ++round) {
        push_key(SDL_KEYDOWN, SDLK_F1, false);
        push_key(SDL_KEYUP, SDLK_F1, false);
    }
    ASSERT_TRUE(run_frame_pass());
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(key_down[VK_F1]);
    ASSERT_TRUE(run_frame_pass());
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(sync_tick_count, 1);
    SDL_Window* const rebuilt = main_window;

    // Held down with auto-repeat, over many frames: the flags stay set, nothing else moves.
    for (int frame = 0; frame < 50; ++frame) {
        for (SDL_Keycode key : STORM_KEYS) {
            push_key(SDL_KEYDOWN, key, frame > 0);
        }
        ASSERT_TRUE(run_frame_pass());
    }
    bool expected[KEY_COUNT] = {};
    for (SDL_Keycode key : STORM_KEYS) {
        expected[virtual_key_code(key)] = true;
    }
    expected[0] = false;  // keys without a virtual-key code set no flag
    for (int vk = 0; vk < KEY_COUNT; ++vk) {
        EXPECT_EQ(key_down[vk], expected[vk]) << vk;
    }
    EXPECT_EQ(main_window, rebuilt);
    EXPECT_EQ(sync_tick_count, 1);
    EXPECT_EQ(field_of_view, before.fov);
}

TEST_F(KeyStorm, SpaceTapsBeyondTwentyAreIgnored)
{
    float first_twenty[SYNC_TICK_CAPACITY] = {};
    for (int tap = 0; tap < 2 * SYNC_TICK_CAPACITY; ++tap) {
        push_key(SDL_KEYDOWN, SDLK_SPACE, false);
        ASSERT_TRUE(run_frame_pass());
        push_key(SDL_KEYUP, SDLK_SPACE, false);
        if (tap < SYNC_TICK_CAPACITY) {
            first_twenty[tap] = demo_time;
        }
    }
    // Auto-repeat of a held space bar: one more tick per frame would be wrong past twenty too.
    for (int frame = 0; frame < 30; ++frame) {
        push_key(SDL_KEYDOWN, SDLK_SPACE, true);
        ASSERT_TRUE(run_frame_pass());
    }
    ASSERT_EQ(sync_tick_count, SYNC_TICK_CAPACITY);
    for (int i = 0; i < SYNC_TICK_CAPACITY; ++i) {
        EXPECT_EQ(sync_ticks[i], first_twenty[i]) << i;
    }
}
