// Watching controls on the live loop: pause and resume, mute, seeks run as slices of skimmed
// unseen frames between the loop's event passes, the feedback of a long seek, the paused frame
// shown again when the window needs it, and the window's title.
#include "desktop/watch.h"
#include "core/clock.h"
#include "desktop/held_frame.h"
#include "desktop/loop.h"
#include "desktop/monotonic.h"
#include "desktop/window.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/seek.h"
#include "desktop/sound/music_control.h"
#include <cstdio>
#include <cstring>

bool show_paused = false;
bool music_muted = false;
double start_moment = 0.0;
double seek_feedback_after = 0.2;

// The frame on screen: its moment, and its number on the fixed-step clock.
static double moment_on_screen = 0.0;
static int64_t frame_on_screen = 0;
// Paused, the frame held is the one at demo_time (a seek landed, or it was drawn after F1):
// the next frame drawn must come after it.
static bool held_is_current = false;
// Paused, the window needs the held frame again (exposed, resized, rebuilt).
static bool show_held_again = false;
// The seek under way: when it began (monotonic seconds), whether the title says where it goes,
// and when the bar was last shown (negative: not yet).
static double seek_began = 0.0;
static bool seek_in_title = false;
static double bar_shown_at = -1.0;
// The watching keys as the latest pass saw them: a press counts when first seen held.
static bool keys_seen[KEY_COUNT] = {};
constexpr int WATCH_KEYS[] = {VK_PAUSE_KEY, VK_PAUSE, VK_MUTE_KEY, VK_LEFT, VK_RIGHT, VK_HOME};

constexpr int TITLE_CAPACITY = 96;
constexpr Uint32 PAUSED_WAIT_MS = 100;  // longest wait for an event while paused

static double unseen_rate()
{
    return max_frames_per_second > 0.0 ? max_frames_per_second : UNSEEN_DEFAULT_FPS;
}

double shown_moment()
{
    return moment_on_screen;
}

double show_time()
{
    return seeking ? seek_target : moment_on_screen;
}

float tick_moment()
{
    if (seeking) {
        return static_cast<float>(seek_target);
    }
    return show_paused ? static_cast<float>(moment_on_screen) : demo_time;
}

// "Qorvel demo", "Qorvel demo (paused)", "Qorvel demo (seeking to 2:45)" or "Qorvel demo
// (paused, seeking to 2:45)"; the window is told only when that changes.
static void set_title()
{
    if (!main_window) {
        return;
    }
    char title[TITLE_CAPACITY];
    if (seek_in_title) {
        const int whole = static_cast<int>(seek_target);
        std::snprintf(title, sizeof title, "%s (%sseeking to %d:%02d)", window_title, show_paused ? "paused, " : "",
                      whole / 60, whole % 60);
    } else {
        std::snprintf(title, sizeof title, show_paused ? "%s (paused)" : "%s", window_title);
    }
    if (std::strcmp(title, SDL_GetWindowTitle(main_window)) != 0) {
        SDL_SetWindowTitle(main_window, title);
    }
}

// Paused: draws the frame at demo_time, holds it and shows it.
static void show_frame_while_paused()
{
    draw_frame();
    note_frame_drawn();
    hold_frame();
    swap_buffers();
    held_is_current = true;
    show_held_again = false;
}

// A seek under way from now on: the music waits, and the feedback counts from now.
static void note_seek(bool began)
{
    if (began) {
        if (!show_paused) {
            pause_music(true);
        }
        seek_began = monotonic_seconds();
        bar_shown_at = -1.0;
    }
    held_is_current = false;
}

void seek_show(double seconds, bool from_start)
{
    note_seek(seek_to(seconds, from_start, show_paused && held_is_current, unseen_rate()));
}

// Left and Right: `step` seconds from the moment on screen (or from where a seek under way
// lands); on the fixed-step clock in whole frames from the frame on screen.
static void seek_by(double step)
{
    if (fixed_step_rate <= 0) {
        seek_show(show_time() + step, step < 0.0);
        return;
    }
    note_seek(seek_frames_by(step, frame_on_screen, show_paused && held_is_current, unseen_rate()));
}

void prepare_start_at()
{
    music_waits_for_position = true;
}

// The seek is over: the clock and the music go on from where it landed, and the title says
// what it said before. Paused, the frame there is shown at once, as the one frame the pause
// shows.
static void land_seek()
{
    seek_in_title = false;
    moment_on_screen = static_cast<double>(demo_time);
    frame_on_screen = fixed_step_frames;
    set_title();
    if (show_paused) {
        set_music_position(static_cast<double>(demo_time));
        show_frame_while_paused();
    } else {
        play_music_from(static_cast<double>(demo_time));
    }
}

// Between two slices of a seek that has run longer than a glance: the title says where it
// goes, and the loading picture shows how far it has come.
static void show_seek_under_way()
{
    const double now = monotonic_seconds();
    if (now - seek_began < seek_feedback_after) {
        return;
    }
    seek_in_title = true;
    set_title();
    if (bar_shown_at < 0.0 || now - bar_shown_at >= SEEK_FEEDBACK_PERIOD) {
        draw_loading_picture(seek_progress());
        swap_buffers();
        bar_shown_at = now;
    }
}

static void run_seek_slice()
{
    if (run_seek_frames(monotonic_seconds, monotonic_seconds() + SEEK_SLICE)) {
        land_seek();
    } else {
        show_seek_under_way();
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

void note_frame_drawn()
{
    // Minimised, the pass draws nothing: the window keeps what it showed.
    if (!window_active) {
        return;
    }
    moment_on_screen = static_cast<double>(demo_time);
    frame_on_screen = fixed_step_frames;
    if (!show_paused && (newly_pressed(VK_PAUSE_KEY) || newly_pressed(VK_PAUSE))) {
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
        // A frame pass has just held its frame (note_frame_drawn); minimised or seeking,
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
    set_title();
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
        seek_by(-SEEK_STEP);
    }
    if (forward) {
        seek_by(SEEK_STEP);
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
    set_title();
    if (show_paused) {
        show_held_again = true;
    }
}
