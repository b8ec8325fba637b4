// The live show: the fullscreen question, the first window, the demo clock and the one loop
// that takes window events one at a time and draws a frame whenever none is pending, acting
// on Escape, space and F1 between frames.
#include "desktop/loop.h"
#include "core/clock.h"
#include "desktop/display_watch.h"
#include "desktop/monotonic.h"
#include "desktop/leave_show.h"
#include "desktop/watch.h"
#include "desktop/window.h"
#include "core/compositing/radial_blur.h"
#include "core/sequencer/demo.h"
#include "desktop/process_signals.h"
#include "desktop/sound/music.h"
#include "desktop/sound/music_control.h"

double max_frames_per_second = 0.0;

void wait_for_frame_slot()
{
    static int64_t first_slot = 0;   // ns on the monotonic clock
    static int64_t slots_since = 0;  // slots since first_slot
    if (max_frames_per_second <= 0.0) {
        return;
    }
    const double period = 1e9 / max_frames_per_second;
    const int64_t now = monotonic_ns();
    ++slots_since;
    int64_t next = first_slot + static_cast<int64_t>(static_cast<double>(slots_since) * period);
    // The first frame, or one more than a slot late (a stall, a slow frame): no burst of
    // frames to catch up, the slots start again here.
    if (first_slot == 0 || now > next + static_cast<int64_t>(period)) {
        first_slot = now;
        slots_since = 0;
        return;
    }
    sleep_until_monotonic(next);
}

PassResult run_loop_pass(int* exit_code)
{
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
        if (quit_event_type != 0 && event.type == quit_event_type) {
            *exit_code = event.user.code;
            return PassResult::loop_ended;
        }
        // A sound device unplugged or a sound server gone: the show goes on silently, on the
        // same clock.
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0) {
            sound_device_lost();
            return PassResult::go_on;
        }
        handle_window_event(event);
        note_watch_event(event);
        return PassResult::go_on;
    }

    bool done = false;
    // Paused or seeking, the pass draws no frame of the show (desktop/watch.h). Escape is looked
    // at only when the frame did not already end the show.
    const bool held = watch_holds_frames();
    if ((window_active && !held && !draw_frame()) || key_down[VK_ESCAPE]) {
        delete_render_texture();
        done = true;
    } else if (held) {
        run_held_pass();
    } else {
        note_frame_drawn();
        end_frame();
        // On the real clock the music is held to it; a fixed step's clock does not follow time.
        if (fixed_step_rate == 0) {
            hold_music_to(demo_clock_now());
        }
        wait_for_frame_slot();
    }

    if (key_down[VK_SPACE]) {
        key_down[VK_SPACE] = false;
        record_sync_tick_at(tick_moment());
    }

    if (key_down[VK_F1]) {
        key_down[VK_F1] = false;
        close_window();
        fullscreen = !fullscreen;
        if (!open_window(window_title, window_width, window_height, 32, fullscreen)) {
            return PassResult::window_lost;
        }
        watch_window_rebuilt();
    }
    if (!done) {
        act_on_watch_keys();
    }
    return done ? PassResult::loop_ended : PassResult::go_on;
}

bool start_live_show()
{
    // A later start (--from) runs the frames before it unseen; the music waits for it there.
    if (start_moment > 0.0) {
        prepare_start_at();
    }
    if (!open_window(window_title, window_width, window_height, 32, fullscreen)) {
        return false;
    }
    start_demo_clock();
    if (start_moment > 0.0) {
        seek_show(start_moment, true);
    }
    return true;
}

// The status of a window that could not be opened: 0 only when the user declined the
// windowed mode offered instead of a refused fullscreen mode.
static int window_failure_status()
{
    return open_declined ? 0 : WINDOW_FAILURE_STATUS;
}

void run_live_show(bool ask_fullscreen)
{
    if (!check_display()) {
        leave_show(WINDOW_FAILURE_STATUS);
    }
    watch_display(leave_show);
    end_show_on_hangup();

    if (ask_fullscreen && ask_yes_no("Yes / No", "FullScreen?", BOX_QUESTION) == BoxAnswer::no) {
        fullscreen = false;
    }

    // A window that cannot be opened has been reported and torn down already.
    if (!start_live_show()) {
        leave_show(window_failure_status());
    }

    // Exit code of the quit message; 0 when the loop ends otherwise.
    int exit_code = 0;
    for (;;) {
        switch (run_loop_pass(&exit_code)) {
        case PassResult::go_on:
            continue;
        case PassResult::window_lost:
            leave_show(window_failure_status());
        case PassResult::loop_ended:
            leave_show(exit_code);
        }
    }
}
