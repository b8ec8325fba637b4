// Command-line options: the mode of the first window, the fixed-step clock, the capture
// to a file, help and version. Anything not understood ends the program with one usage line.
#include "shell/options.h"
#include "shell/clock.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Stays ask_user unless --windowed or --fullscreen is given; when both appear, the later one wins
// because each simply overwrites it.
ModeChoice mode_choice = ModeChoice::ask_user;
// Null means no capture; when set, it points into argv itself.
const char* capture_path = nullptr;
double capture_from = 0.0;
// A negative value means no --to was given: parse_time accepts only text starting with a digit, so
// a parsed --to is never below 0.
double capture_to = -1.0;
const char* data_folder = nullptr;

// Printed after the reason in every usage error, and ahead of HELP for --help.
static const char USAGE[] =
    "usage: qorvel-demo [--windowed | --fullscreen] [--fps N[/D]] "
    "[--data DIR] [--capture PATH [--from T] [--to T]] [--help] [--version]";

static const char HELP[] =
    "Qorvel demo: a real-time OpenGL show with music, 640x480. It reads its pictures\n"
    "(data/) and its soundtrack from the working folder when that holds them, else\n"
    "from the installed content folder (see the manual, qorvel-demo(6)).\n"
    "\n"
    "  --windowed     open a 640x480 window without asking \"FullScreen?\"\n"
    "  --fullscreen   switch the display to 640x480 without asking \"FullScreen?\"\n"
    "  --fps N[/D]    fixed-step clock: frame n is drawn at n*D/N seconds instead of\n"
    "                 following the real clock (N and D from 1 to 1000000)\n"
    "  --data DIR     read the pictures and the soundtrack from DIR; a DIR without\n"
    "                 them gives the checker and silence\n"
    "  --capture PATH renders the show without a display or sound output, frame by\n"
    "                 frame at the --fps rate (60 if not given), into PATH: an H.264/AAC\n"
    "                 MP4 with the soundtrack (made by ffmpeg), or numbered PNG frames\n"
    "                 frame_NNNNNN.png (N = frame number) when PATH ends in '/'\n"
    "  --from T       with --capture: write only frames from T seconds of show time on\n"
    "                 (every frame before is still drawn, unseen)\n"
    "  --to T         with --capture: stop before T seconds of show time instead of at\n"
    "                 the end of the show\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Keys: Escape ends the show, F1 switches between fullscreen and window,\n"
    "space records a sync tick (written to sync.log at the end).\n";

// A whole decimal number from 1 to FPS_LIMIT, nothing else.
static bool parse_count(const char* text, const char* end, int64_t* value)
{
    // An empty side is refused, so "30/", "/2" and "" all fail.
    if (text == end) {
        return false;
    }
    int64_t v = 0;
    for (const char* c = text; c != end; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        v = v * 10 + (*c - '0');
        // Checking after every digit stops v at 10*FPS_LIMIT+9 at most, so long inputs cannot
        // overflow; leading zeros pass, and "007" gives 7.
        if (v > FPS_LIMIT) {
            return false;
        }
    }
    // Only all-zero text such as "0" or "000" reaches here.
    if (v < 1) {
        return false;
    }
    *value = v;
    return true;
}

// "30" sets rate 30 and ticks 1; "30000/1001" sets 30000 and 1001. Only the first slash splits, so
// a second one lands in D and is refused as a non-digit. The globals change only when both sides
// parse, and a later --fps replaces an earlier one.
static bool parse_fps(const char* text)
{
    const char* end = text + std::strlen(text);
    const char* slash = std::strchr(text, '/');
    int64_t rate = 0;
    int64_t ticks = 1;
    if (slash) {
        if (!parse_count(text, slash, &rate) || !parse_count(slash + 1, end, &ticks)) {
            return false;
        }
    } else if (!parse_count(text, end, &rate)) {
        return false;
    }
    fixed_step_rate = rate;
    fixed_step_ticks = ticks;
    return true;
}

// Seconds of show time: a plain decimal number from 0 to CAPTURE_TIME_LIMIT.
static bool parse_time(const char* text, double* value)
{
    // Requiring a leading digit refuses a sign, a leading point, leading spaces and the empty
    // string, all of which strtod alone would treat otherwise.
    if (*text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Trailing text such as "12s" is refused, and isfinite catches an overflow like "1e999", which
    // strtod turns into infinity.
    if (*end != '\0' || !std::isfinite(v) || v > CAPTURE_TIME_LIMIT) {
        return false;
    }
    *value = v;
    return true;
}

// Prints, for example, "qorvel-demo: bad frame rate '0'; usage: ..." and returns exit_usage, so
// every caller can return its result directly.
static OptionsVerdict usage_error(const char* what, const char* option)
{
    std::fprintf(stderr, "qorvel-demo: %s '%s'; %s\n", what, option, USAGE);
    return OptionsVerdict::exit_usage;
}

OptionsVerdict parse_options(int argc, char** argv)
{
    const char* from_or_to = nullptr;  // the last of --from and --to given, if any
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--windowed") == 0) {
            mode_choice = ModeChoice::windowed_mode;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            mode_choice = ModeChoice::fullscreen_mode;
        } else if (std::strcmp(arg, "--help") == 0) {
            std::printf("%s\n\n%s", USAGE, HELP);
            return OptionsVerdict::exit_success;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("qorvel-demo %s\n", QORVEL_VERSION);
            return OptionsVerdict::exit_success;
        } else if (std::strcmp(arg, "--fps") == 0) {
            if (i + 1 >= argc) {
                return usage_error("missing value after", arg);
            }
            ++i;
            if (!parse_fps(argv[i])) {
                return usage_error("bad frame rate", argv[i]);
            }
        } else if (std::strncmp(arg, "--fps=", 6) == 0) {
            if (!parse_fps(arg + 6)) {
                return usage_error("bad frame rate", arg + 6);
            }
        } else if (std::strcmp(arg, "--capture") == 0) {
            // An empty path is refused, but a next argument starting with "-" is taken as the
            // path.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return usage_error("missing path after", arg);
            }
            capture_path = argv[++i];
        } else if (std::strcmp(arg, "--data") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return usage_error("missing folder after", arg);
            }
            data_folder = argv[++i];
        } else if (std::strcmp(arg, "--from") == 0 || std::strcmp(arg, "--to") == 0) {
            if (i + 1 >= argc) {
                return usage_error("missing time after", arg);
            }
            ++i;
            // arg[2] is 'f' for --from and 't' for --to, which picks the variable to fill.
            if (!parse_time(argv[i], arg[2] == 'f' ? &capture_from : &capture_to)) {
                return usage_error("bad time (seconds of show time)", argv[i]);
            }
            from_or_to = arg;
        } else {
            return usage_error("unknown option", arg);
        }
    }
    // Checked after the loop, so --from or --to may come before --capture.
    if (from_or_to && !capture_path) {
        std::fprintf(stderr, "qorvel-demo: %s applies only with --capture; %s\n", from_or_to, USAGE);
        return OptionsVerdict::exit_usage;
    }
    // --windowed is allowed with a capture; only --fullscreen is refused.
    if (capture_path && mode_choice == ModeChoice::fullscreen_mode) {
        return usage_error("a capture is drawn off screen, not with", "--fullscreen");
    }
    // A --to equal to --from is refused too: "--from 10 --to 10" fails, while "--to 5" with the
    // default --from 0 passes.
    if (capture_to >= 0.0 && capture_to <= capture_from) {
        std::fprintf(stderr, "qorvel-demo: --to %g does not lie after --from %g; %s\n",
                     capture_to, capture_from, USAGE);
        return OptionsVerdict::exit_usage;
    }
    return OptionsVerdict::run;
}
