// Command-line options of qorvel-demo. Without any the program asks "FullScreen?" and
// reads the performance counter; the options skip the question, choose the window's size
// and kind, fix the frame step, pace live play, or capture the show to a file instead of
// showing it.
#pragma once
// The options set the capture's request and the live show's start moment where they live.
#include "capture/capture.h"
#include "desktop/watch.h"
#include "core/show_view.h"

enum class ModeChoice { ask_user, windowed_mode, fullscreen_mode, desktop_mode };
extern ModeChoice mode_choice;  // how the first window's mode is chosen

extern const char* data_folder;   // --data: the content folder; null: chosen by
                                  // enter_content_folder (desktop/content_folder.h)

enum class OptionsVerdict { run, exit_success, exit_usage };

constexpr int FPS_LIMIT = 1000000;  // largest N and D of --fps N/D
constexpr double CAPTURE_TIME_LIMIT = 1000000.0;  // largest --from and --to, seconds
constexpr int SIZE_MIN_WIDTH = SHOW_MIN_WIDTH;    // --size bounds, pixels
constexpr int SIZE_MIN_HEIGHT = SHOW_MIN_HEIGHT;
constexpr int SIZE_MAX_EDGE = 8192;
constexpr double MAX_FPS_LIMIT = 1000.0;  // largest --max-fps
constexpr int MSAA_LIMIT = 16;            // largest --msaa

// Reads the options into mode_choice, the window's size (window_width, window_height), the
// capture settings, the pacing, the multisampling and the fixed-step clock. --help and
// --version print on stdout (exit_success); a bad option prints one line on stderr naming
// the problem and, for a bad value, what the option takes, then "see qorvel-demo --help"
// (exit_usage). Long options take their value as "--size 1920x1080" or "--size=1920x1080".
OptionsVerdict parse_options(int argc, char** argv);
