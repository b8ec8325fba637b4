// Command-line options of qorvel-demo. Without any the program asks "FullScreen?" and
// reads the performance counter; the options skip the question or fix the frame step.
#pragma once

enum class ModeChoice { ask, windowed, fullscreen };
extern ModeChoice mode_choice;  // how the first window's mode is chosen

enum class OptionsVerdict { run, exit_success, exit_usage };

constexpr int FPS_LIMIT = 1000000;  // largest N and D of --fps N/D
constexpr int USAGE_EXIT_STATUS = 2;

// Reads the options into mode_choice and the fixed-step clock. --help and --version print
// on stdout (exit_success); a bad option prints one usage line on stderr (exit_usage).
OptionsVerdict parse_options(int argc, char** argv);
