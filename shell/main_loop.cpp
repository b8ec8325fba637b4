// The entry point's work: the fullscreen question, the first window, the demo clock and
// the one loop that takes window events one at a time and draws a frame whenever none is
// pending, acting on Escape, space and F1 between frames.
#include "shell/capture.h"
#include "shell/clock.h"
#include "shell/content_folder.h"
#include "shell/options.h"
#include "shell/window.h"
#include "compositing/radial_blur.h"
#include "music/music.h"
#include "sequencer/demo.h"
#include <cstdlib>

PassResult run_loop_pass(int* exit_code)
{
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
        if (quit_event_type != 0 && event.type == quit_event_type) {
            *exit_code = event.user.code;
            return PassResult::loop_ended;
        }
        handle_window_event(event);
        return PassResult::go_on;
    }

    bool done = false;
    // Escape is looked at only when the frame did not already end the show.
    if ((window_active && !draw_frame()) || key_down[VK_ESCAPE]) {
        delete_render_texture();
        done = true;
    } else {
        advance_demo_clock();
        SDL_GL_SwapWindow(device_context);
    }

    if (key_down[VK_SPACE]) {
        key_down[VK_SPACE] = false;
        record_sync_tick();
    }

    if (key_down[VK_F1]) {
        key_down[VK_F1] = false;
        close_window();
        fullscreen = !fullscreen;
        if (!open_window(window_title, 640, 480, 32, fullscreen)) {
            return PassResult::window_lost;
        }
    }
    return done ? PassResult::loop_ended : PassResult::go_on;
}

int demo_main(int argc, char** argv)
{
    switch (parse_options(argc, argv)) {
    case OptionsVerdict::exit_success:
        return 0;
    case OptionsVerdict::exit_usage:
        return USAGE_EXIT_STATUS;
    case OptionsVerdict::run:
        break;
    }
    // From here on the show's files are opened in the content folder; --capture's path
    // keeps the meaning it had in the folder the user started in.
    if (!enter_content_folder(data_folder, &capture_path)) {
        return USAGE_EXIT_STATUS;
    }
    // However the process ends (the show's own end calls exit), the desktop gets its mode back.
    std::atexit(restore_desktop);

    // A capture asks nothing and shows nothing: its own loop draws every frame off screen.
    if (capture_path) {
        return run_capture();
    }

    if (mode_choice == ModeChoice::ask_user) {
        if (ask_yes_no("Yes / No", "FullScreen?", BOX_QUESTION) == BoxAnswer::no) {
            fullscreen = false;
        }
    } else {
        fullscreen = mode_choice == ModeChoice::fullscreen_mode;
    }

    if (!open_window(window_title, window_width, window_height, 32, fullscreen)) {
        return 0;
    }
    start_demo_clock();

    // Exit code of the quit message; 0 when the loop ends otherwise.
    int exit_code = 0;
    for (;;) {
        PassResult result = run_loop_pass(&exit_code);
        if (result == PassResult::go_on) {
            continue;
        }
        if (result == PassResult::window_lost) {
            write_sync_log_at_exit();
            return 0;
        }
        break;
    }
    close_window();
    write_sync_log_at_exit();
    return exit_code;
}
