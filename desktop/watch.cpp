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
#include "desktop/sound/music_control.h"
#include <cmath>
#include <cstdio>
#include <cstring>

bool show_paused = false;
bool music_muted = false;
bool seeking = false;
double seek_target = 0.0;
double start_moment = 0.0;
double seek_feedback_after = 0.2;

// The run of unseen frames of the seek under way. Frame k of it lies at run_origin + k / rate
// on the real clock, or is frame run_first + k of the fixed-step clock (landing on run_landing).
static double run_origin = 0.0;   // seconds
static int64_t run_first = 0;
static int64_t run_landing = 0;
static int64_t run_done = 0;      // frames of the run already run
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
// A step in frames is taken as a whole number of them when it is this close to one.
constexpr double WHOLE_FRAMES_TOLERANCE = 1e-9;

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

// The share of the seek's frames run so far, 0 to 1.
static float seek_progress()
{
    const double total = fixed_step_rate > 0 ? static_cast<double>(run_landing - run_first)
                                             : (seek_target - run_origin) * unseen_rate();
    return total > 0.0 ? static_cast<float>(static_cast<double>(run_done) / total) : 1.0f;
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

// Starts a seek, or changes where the one under way lands: at `seconds`, which is frame
// `landing` of the fixed-step clock when it has one.
static void start_seek(double seconds, int64_t landing, bool from_start)
{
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
    run_landing = landing;
    if (!seeking) {
        if (!show_paused) {
            pause_music(true);
        }
        seek_began = monotonic_seconds();
        bar_shown_at = -1.0;
    }
    seeking = true;
    held_is_current = false;
    demo_time = static_cast<float>(seek_target);
}

void seek_show(double seconds, bool from_start)
{
    seconds = seconds < 0.0 ? 0.0 : seconds;
    seconds = seconds > SHOW_END_TIME ? SHOW_END_TIME : seconds;
    start_seek(seconds, fixed_step_rate > 0 ? fixed_step_frame_at(seconds) : 0, from_start);
}

// Left and Right: `step` seconds from the moment on screen (or from where a seek under way
// lands). On the fixed-step clock the step is taken in whole frames from the frame on screen,
// so that it lands exactly that far from it (on the first frame past it when the step is not
// a whole number of frames), free of the rounding of the frame's time in seconds.
static void seek_by(double step)
{
    const bool back = step < 0.0;
    if (fixed_step_rate <= 0) {
        seek_show(show_time() + step, back);
        return;
    }
    const double frames = step * static_cast<double>(fixed_step_rate) / static_cast<double>(fixed_step_ticks);
    int64_t landing = (seeking ? run_landing : frame_on_screen) +
                      static_cast<int64_t>(std::ceil(frames - WHOLE_FRAMES_TOLERANCE));
    const int64_t first = fixed_step_frame_at(0.0);
    const int64_t last = fixed_step_frame_at(SHOW_END_TIME);
    landing = landing < first ? first : landing > last ? last : landing;
    start_seek(fixed_step_frame_time(landing), landing, back);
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
    seeking = false;
    seek_in_title = false;
    set_demo_clock(seek_target);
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
    const double until = monotonic_seconds() + SEEK_SLICE;
    double t = 0.0;
    begin_unseen_frames();
    skim_unseen_frames(true);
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
        show_seek_under_way();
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
