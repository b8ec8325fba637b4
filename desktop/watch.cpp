// Watching controls on the live loop: pause and resume, mute, seeks run as slices of unseen
// frames between the loop's event passes, the paused frame shown again when the window needs
// it, and the window's title while paused.
#include "desktop/watch.h"
#include "core/clock.h"
#include "desktop/held_frame.h"
#include "desktop/loop.h"
#include "desktop/monotonic.h"
#include "desktop/window.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "desktop/sound/music_control.h"
#include <cstdio>
#include <ctime>

bool show_paused = false;
bool music_muted = false;
bool seeking = false;
double seek_target = 0.0;
double start_moment = 0.0;

// The run of unseen frames of the seek under way. Frame k of it lies at run_origin + k / rate
// on the real clock, or is frame run_first + k of the fixed-step clock (landing on run_landing).
static double run_origin = 0.0;   // seconds
static int64_t run_first = 0;
static int64_t run_landing = 0;
static int64_t run_done = 0;      // frames of the run already run
// Paused, the frame held is the one at demo_time (a seek landed, or it was drawn after F1):
// the next frame drawn must come after it.
static bool held_is_current = false;
// Paused, the window needs the held frame again (exposed, resized, rebuilt).
static bool show_held_again = false;
// The watching keys as the latest pass saw them: a press counts when first seen held.
static bool keys_seen[KEY_COUNT] = {};
constexpr int WATCH_KEYS[] = {VK_PAUSE_KEY, VK_PAUSE, VK_MUTE_KEY, VK_LEFT, VK_RIGHT, VK_HOME};

constexpr int TITLE_CAPACITY = 64;
constexpr Uint32 PAUSED_WAIT_MS = 100;  // longest wait for an event while paused

static double unseen_rate()
{
    return max_frames_per_second > 0.0 ? max_frames_per_second : UNSEEN_DEFAULT_FPS;
}

double show_time()
{
    return seeking ? seek_target : static_cast<double>(demo_time);
}

double unseen_step()
{
    if (fixed_step_rate > 0) {
        return static_cast<double>(fixed_step_ticks) / static_cast<double>(fixed_step_rate);
    }
    return 1.0 / unseen_rate();
}

// The time of frame k of the run into *t; false when the seek lands on it instead.
static bool unseen_frame(int64_t k, double* t)
{
    if (fixed_step_rate > 0) {
        *t = fixed_step_frame_time(run_first + k);
        return run_first + k < run_landing;
    }
    *t = run_origin + static_cast<double>(k) / unseen_rate();
    return *t < seek_target;
}

static void set_title(bool paused)
{
    if (!main_window) {
        return;
    }
    char title[TITLE_CAPACITY];
    std::snprintf(title, sizeof title, paused ? "%s (paused)" : "%s", window_title);
    SDL_SetWindowTitle(main_window, title);
}

// Paused: draws the frame at demo_time, holds it and shows it.
static void show_frame_while_paused()
{
    draw_frame();
    hold_frame();
    swap_buffers();
    held_is_current = true;
    show_held_again = false;
}

void seek_show(double seconds, bool from_start)
{
    seconds = seconds < 0.0 ? 0.0 : seconds;
    seconds = seconds > SHOW_END_TIME ? SHOW_END_TIME : seconds;
    if (from_start) {
        rewind_show();
        run_origin = 0.0;
        run_first = fixed_step_rate > 0 ? fixed_step_frame_at(0.0) : 0;
        run_done = 0;
    } else if (!seeking) {
        // A frame held while paused has been drawn already; the run starts after it.
        const int64_t drawn = show_paused && held_is_current ? 1 : 0;
        run_origin = static_cast<double>(demo_time) + static_cast<double>(drawn) * unseen_step();
        run_first = fixed_step_frames + drawn;
        run_done = 0;
    }
    // A seek forward while one runs goes on from where that one is.
    seek_target = seconds;
    if (fixed_step_rate > 0) {
        run_landing = fixed_step_frame_at(seconds);
    }
    if (!seeking && !show_paused) {
        pause_music(true);
    }
    seeking = true;
    held_is_current = false;
    demo_time = static_cast<float>(seek_target);
}

void prepare_start_at()
{
    music_waits_for_position = true;
}

// The seek is over: the clock and the music go on from where it landed. Paused, the frame
// there is shown at once, as the one frame the pause shows.
static void land_seek()
{
    seeking = false;
    set_demo_clock(seek_target);
    if (show_paused) {
        set_music_position(static_cast<double>(demo_time));
        show_frame_while_paused();
    } else {
        play_music_from(static_cast<double>(demo_time));
    }
}

static void run_seek_slice()
{
    const double until = monotonic_seconds() + SEEK_SLICE;
    double t = 0.0;
    begin_unseen_frames();
    bool more = unseen_frame(run_done, &t);
    while (more) {
        demo_time = static_cast<float>(t);
        draw_frame();
        ++run_done;
        more = unseen_frame(run_done, &t);
        if (more && monotonic_seconds() >= until) {
            break;
        }
    }
    end_unseen_frames();
    if (more) {
        // Between slices a sync tick records where the seek is going.
        demo_time = static_cast<float>(seek_target);
    } else {
        land_seek();
    }
}

bool watch_holds_frames()
{
    return show_paused || seeking;
}

void run_held_pass()
{
    if (seeking) {
        run_seek_slice();
        return;
    }
    if (show_held_again) {
        show_held_again = false;
        if (!show_held_frame()) {
            show_frame_while_paused();
        }
    }
    SDL_WaitEventTimeout(nullptr, static_cast<int>(PAUSED_WAIT_MS));
}

static bool newly_pressed(int vk)
{
    return key_down[vk] && !keys_seen[vk];
}

void keep_frame_for_pause()
{
    if (!show_paused && window_active && (newly_pressed(VK_PAUSE_KEY) || newly_pressed(VK_PAUSE))) {
        hold_frame();
    }
}

static void toggle_pause()
{
    show_paused = !show_paused;
    if (show_paused) {
        stop_demo_clock();
        if (!seeking) {
            pause_music(true);
        }
        // A frame pass has just held its frame (keep_frame_for_pause); minimised or seeking,
        // none was drawn, and the first need draws one.
        held_is_current = false;
    } else {
        go_on_demo_clock();
        drop_held_frame(false);
        if (held_is_current) {
            advance_demo_clock();
            held_is_current = false;
        }
        if (!seeking) {
            pause_music(false);
        }
    }
    set_title(show_paused);
}

void act_on_watch_keys()
{
    const bool pause_key = newly_pressed(VK_PAUSE_KEY) || newly_pressed(VK_PAUSE);
    const bool mute_key = newly_pressed(VK_MUTE_KEY);
    const bool home = newly_pressed(VK_HOME);
    const bool back = newly_pressed(VK_LEFT);
    const bool forward = newly_pressed(VK_RIGHT);
    for (int vk : WATCH_KEYS) {
        keys_seen[vk] = key_down[vk];
    }
    if (pause_key) {
        toggle_pause();
    }
    if (mute_key) {
        music_muted = !music_muted;
        mute_music(music_muted);
    }
    if (home) {
        seek_show(0.0, true);
    }
    if (back) {
        seek_show(show_time() - SEEK_STEP, true);
    }
    if (forward) {
        seek_show(show_time() + SEEK_STEP, false);
    }
}

void note_watch_event(const SDL_Event& event)
{
    if (show_paused && event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        show_held_again = true;
    }
}

void watch_window_rebuilt()
{
    drop_held_frame(true);
    if (show_paused) {
        set_title(true);
        show_held_again = true;
    }
}
