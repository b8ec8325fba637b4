// The program's entry: the options, the content folder, and the one choice between a live
// show and a capture.
#include "program/program.h"
#include "program/options.h"
#include "capture/capture.h"
#include "desktop/content_folder.h"
#include "desktop/leave_show.h"
#include "desktop/loop.h"
#include "desktop/window.h"
#include "desktop/process_signals.h"
#include "platform/exit_status.h"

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

    ignore_broken_pipes();

    // A capture asks nothing and shows nothing: its own loop draws every frame off screen.
    if (capture_path) {
        leave_show(run_capture());
    }

    const bool ask = mode_choice == ModeChoice::ask_user;
    if (!ask) {
        fullscreen = mode_choice != ModeChoice::windowed_mode;
    }
    desktop_fullscreen = mode_choice == ModeChoice::desktop_mode;
    run_live_show(ask);
}
