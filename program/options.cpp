// Command-line options: the mode and size of the first window, the fixed-step clock, the
// pacing of live play, multisampling, the capture to a file, help and version. Parsed with
// getopt_long; anything not understood ends the program with one line naming the problem
// and what the option takes.
#include "program/options.h"
#include "core/clock.h"
#include "desktop/loop.h"
#include "platform/exit_status.h"
#include "desktop/window.h"
#include "core/sequencer/demo.h"
#include <getopt.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Stays ask_user unless one of --windowed, --fullscreen or --desktop is given; parse_options
// refuses a second one.
ModeChoice mode_choice = ModeChoice::ask_user;
// Points into argv when --data sets it, so it lives as long as the arguments do; an empty --data
// value is refused.
const char* data_folder = nullptr;

static const char USAGE[] =
    "usage: qorvel-demo [--windowed | --fullscreen | --desktop] [--size WxH] [--max-fps N] "
    "[--msaa N] [--fps N[/D]] [--data DIR] [--from T] [--capture PATH [--to T] [--overwrite]] "
    "[--help] [--version]";

// Ends in its own newline, so the printf for --help puts only the blank line between USAGE and
// this text.
static const char HELP[] =
    "Qorvel demo: a real-time OpenGL show with music, drawn in 4:3 at any size. It reads its\n"
    "pictures (data/) and its soundtrack from the working folder when that holds them, else\n"
    "from the installed content folder (see the manual, qorvel-demo(6)).\n"
    "\n"
    "  --windowed     open a window without asking \"FullScreen?\"\n"
    "  --fullscreen   switch the display to the window's size (640x480) without asking\n"
    "  --desktop      fill the screen at the desktop's own resolution, without a mode change;\n"
    "                 the picture is scaled and centred (F1 toggles with a window)\n"
    "  --size WxH     size of the window, of the display mode, or of the capture\n"
    "                 (default 640x480); the 4:3 picture is centred, with black bars\n"
    "  --max-fps N    live play: at most N frames a second, so that the motion that moves\n"
    "                 a step each frame runs as fast on a 144 or 240 Hz display as at 60\n"
    "  --msaa N       multisampling with N samples a pixel (2, 4, 8 or 16) where the driver\n"
    "                 offers it\n"
    "  --fps N[/D]    fixed-step clock: frame n is drawn at n*D/N seconds instead of\n"
    "                 following the real clock (N and D from 1 to 1000000)\n"
    "  --data DIR     read the pictures and the soundtrack from DIR; a DIR without\n"
    "                 them gives the checker and silence\n"
    "  --capture PATH renders the show without a display or sound output, frame by\n"
    "                 frame at the --fps rate (60 if not given), into PATH: a video with the\n"
    "                 soundtrack made by ffmpeg, its container from the extension (.mp4,\n"
    "                 .mov or .mkv: H.264 and AAC; .webm: VP9 and Opus), or numbered PNG\n"
    "                 frames frame_NNNNNN.png (N = frame number) when PATH ends in '/'\n"
    "  --from T       start at T seconds of show time: the frames before are run without\n"
    "                 being drawn, at the --fps or --max-fps step (60 a second if neither\n"
    "                 is given), and the music starts there; with --capture, write only\n"
    "                 frames from T on\n"
    "  --to T         with --capture: stop before T seconds of show time instead of at\n"
    "                 the end of the show\n"
    "  --overwrite    with --capture: replace files that exist (refused otherwise)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Keys: Escape ends the show, F1 switches between fullscreen and window,\n"
    "space records a sync tick (written to sync.log at the end), P or Pause pauses and\n"
    "resumes, M mutes, Left and Right go 10 s back and forward, Home goes back to 0 s.\n";

// A whole decimal number from 1 to limit, nothing else.
static bool parse_count(const char* text, const char* end, int64_t limit, int64_t* value)
{
    // An empty span, such as the part before 'x' in "x480", is refused rather than read as 0.
    if (text == end) {
        return false;
    }
    int64_t v = 0;
    for (const char* c = text; c != end; ++c) {
        // Only digits count: a sign, a space or a decimal point refuses the whole value.
        if (*c < '0' || *c > '9') {
            return false;
        }
        v = v * 10 + (*c - '0');
        // Checking after each digit keeps v below limit * 10 + 10, so no digit string can overflow
        // int64_t: with limit 1000000, "99999999999" stops at its seventh digit.
        if (v > limit) {
            return false;
        }
    }
    // Leading zeros pass ("007" is 7), but zero itself is refused, so the smallest value is 1.
    if (v < 1) {
        return false;
    }
    *value = v;
    return true;
}

static bool parse_fps(const char* text)
{
    // "30000/1001" splits at the slash into rate 30000 and ticks 1001; "60" gives rate 60 with
    // ticks left at 1.
    const char* end = text + std::strlen(text);
    // Only the first slash splits; a second one falls into the D part, where parse_count refuses
    // it as a non-digit.
    const char* slash = std::strchr(text, '/');
    int64_t rate = 0;
    int64_t ticks = 1;
    if (slash) {
        if (!parse_count(text, slash, FPS_LIMIT, &rate) || !parse_count(slash + 1, end, FPS_LIMIT, &ticks)) {
            return false;
        }
    } else if (!parse_count(text, end, FPS_LIMIT, &rate)) {
        return false;
    }
    // Both globals are written only after both parts parse, so a refused value leaves an earlier
    // --fps in force.
    fixed_step_rate = rate;
    fixed_step_ticks = ticks;
    return true;
}

// "WIDTHxHEIGHT", each a whole number within the size bounds.
static bool parse_size(const char* text)
{
    // The first 'x' splits: "640x480x2" fails on the second 'x' in the height part, and an
    // uppercase 'X' is not accepted.
    const char* x = std::strchr(text, 'x');
    int64_t width = 0;
    int64_t height = 0;
    // Each edge is capped at SIZE_MAX_EDGE during the digit scan and held to its own minimum
    // afterwards.
    if (!x || !parse_count(text, x, SIZE_MAX_EDGE, &width) ||
        !parse_count(x + 1, text + std::strlen(text), SIZE_MAX_EDGE, &height) ||
        width < SIZE_MIN_WIDTH || height < SIZE_MIN_HEIGHT) {
        return false;
    }
    // The casts cannot truncate, since both values are at most SIZE_MAX_EDGE, 8192.
    window_width = static_cast<int>(width);
    window_height = static_cast<int>(height);
    return true;
}

// A plain decimal number from `low` (excluded when `low_excluded`) to `high`.
static bool parse_number(const char* text, double low, bool low_excluded, double high, double* value)
{
    // Requiring a leading digit turns away what strtod would otherwise take: a sign, leading
    // space, ".5", "inf" or "nan".
    if (*text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // *end must be the terminator, so trailing text such as "60fps" is refused; isfinite catches
    // an overflow like "1e999". For --max-fps, with 0 excluded, "0" is refused but "0.5" passes.
    if (*end != '\0' || !std::isfinite(v) || v < low || (low_excluded && v == low) || v > high) {
        return false;
    }
    *value = v;
    return true;
}

static bool parse_msaa(const char* text)
{
    int64_t samples = 0;
    // samples & (samples - 1) is zero only for powers of two: 8 & 7 is 0, 6 & 5 is 4. With the
    // minimum 2 and MSAA_LIMIT 16, only 2, 4, 8 and 16 pass.
    if (!parse_count(text, text + std::strlen(text), MSAA_LIMIT, &samples) ||
        (samples & (samples - 1)) != 0 || samples < 2) {
        return false;
    }
    multisample_count = static_cast<int>(samples);
    return true;
}

// Long-only options start at 256, above any single-byte short option, so refuse_option can tell a
// long option's id in optopt from 0; help alone keeps 'h', so -h and --help share one case.
enum OptionId {
    OPTION_HELP = 'h',
    OPTION_WINDOWED = 256,
    OPTION_FULLSCREEN,
    OPTION_DESKTOP,
    OPTION_SIZE,
    OPTION_MAX_FPS,
    OPTION_MSAA,
    OPTION_FPS,
    OPTION_CAPTURE,
    OPTION_FROM,
    OPTION_TO,
    OPTION_OVERWRITE,
    OPTION_DATA,
    OPTION_VERSION,
};

// Each val is the OptionId that getopt_long returns; option_name searches this table too, so these
// names are the ones printed in complaints. The all-null entry ends the table for getopt_long and
// for the loops here.
static const option LONG_OPTIONS[] = {
    {"windowed", no_argument, nullptr, OPTION_WINDOWED},
    {"fullscreen", no_argument, nullptr, OPTION_FULLSCREEN},
    {"desktop", no_argument, nullptr, OPTION_DESKTOP},
    {"size", required_argument, nullptr, OPTION_SIZE},
    {"max-fps", required_argument, nullptr, OPTION_MAX_FPS},
    {"msaa", required_argument, nullptr, OPTION_MSAA},
    {"fps", required_argument, nullptr, OPTION_FPS},
    {"capture", required_argument, nullptr, OPTION_CAPTURE},
    {"from", required_argument, nullptr, OPTION_FROM},
    {"to", required_argument, nullptr, OPTION_TO},
    {"overwrite", no_argument, nullptr, OPTION_OVERWRITE},
    {"data", required_argument, nullptr, OPTION_DATA},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

// The hint that ends every complaint: the whole usage is one --help away, and repeating
// it after each mistake would bury the line that names the mistake.
static const char HELP_HINT[] = "see qorvel-demo --help";

// What an option's value may be, with its range, for the line that refuses a value.
static void describe_value(int id, char* text, size_t size)
{
    // An option with no case here, one that takes no value, gets an empty description.
    switch (id) {
    case OPTION_SIZE:
        std::snprintf(text, size, "WIDTHxHEIGHT from %dx%d to %dx%d", SIZE_MIN_WIDTH, SIZE_MIN_HEIGHT,
                      SIZE_MAX_EDGE, SIZE_MAX_EDGE);
        break;
    case OPTION_MAX_FPS:
        std::snprintf(text, size, "frames a second, more than 0 and up to %.0f", MAX_FPS_LIMIT);
        break;
    case OPTION_MSAA:
        std::snprintf(text, size, "samples a pixel: 2, 4, 8 or %d", MSAA_LIMIT);
        break;
    case OPTION_FPS:
        std::snprintf(text, size, "N or N/D, N and D from 1 to %d", FPS_LIMIT);
        break;
    case OPTION_FROM:
    case OPTION_TO:
        std::snprintf(text, size, "seconds of show time, from 0 to %.0f", CAPTURE_TIME_LIMIT);
        break;
    case OPTION_CAPTURE:
        std::snprintf(text, size, "a video file, or a folder ending in '/' for PNG frames");
        break;
    case OPTION_DATA:
        std::snprintf(text, size, "the folder that holds data/ and the soundtrack");
        break;
    default:
        text[0] = '\0';
        break;
    }
}

static const char* option_name(int id)
{
    // Linear search by id; an id absent from the table gives an empty name.
    for (const option* o = LONG_OPTIONS; o->name; ++o) {
        if (o->val == id) {
            return o->name;
        }
    }
    return "";
}

// One line: the problem, then where the usage is. Always exit_usage.
static OptionsVerdict refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
static OptionsVerdict refuse(const char* format, ...)
{
    // vsnprintf cuts a longer message at 511 characters instead of overrunning the buffer.
    char problem[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "qorvel-demo: %s; %s\n", problem, HELP_HINT);
    return OptionsVerdict::exit_usage;
}

static OptionsVerdict refuse_value(int id, const char* value)
{
    // Every text describe_value writes fits in 128 bytes; snprintf would cut a longer one.
    char allowed[128];
    describe_value(id, allowed, sizeof allowed);
    return refuse("bad --%s '%s' (%s)", option_name(id), value, allowed);
}

static OptionsVerdict refuse_missing_value(int id)
{
    char allowed[128];
    describe_value(id, allowed, sizeof allowed);
    return refuse("--%s needs a value (%s)", option_name(id), allowed);
}

// getopt_long could not take `given`: a value given to an option that takes none (its id
// in `id`), an abbreviation of more than one option, or an option it does not know.
static OptionsVerdict refuse_option(const char* given, int id)
{
    // For a value given to a no-value option, such as "--windowed=1", getopt_long puts that
    // option's id in optopt, which is at least OPTION_WINDOWED; an unknown long option leaves 0.
    if (id >= OPTION_WINDOWED) {
        return refuse("--%s takes no value", option_name(id));
    }
    // Only a long option is checked for ambiguity: its name up to any '=' is compared as a prefix
    // of each table name. "--f" matches --fullscreen, --fps and --from, giving "'--f' could be
    // --fullscreen, --fps, --from".
    if (given[0] == '-' && given[1] == '-') {
        const char* name = given + 2;
        const char* equals = std::strchr(name, '=');
        const size_t length = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
        char candidates[256] = "";
        int matches = 0;
        for (const option* o = LONG_OPTIONS; o->name; ++o) {
            if (std::strncmp(o->name, name, length) == 0) {
                const size_t used = std::strlen(candidates);
                std::snprintf(candidates + used, sizeof candidates - used, "%s--%s", matches ? ", " : "", o->name);
                ++matches;
            }
        }
        // A zero-length name ("--=x") would match every option, so it is reported as unknown
        // instead.
        if (length > 0 && matches > 1) {
            return refuse("'--%.*s' could be %s", static_cast<int>(length), name, candidates);
        }
    }
    // Also reached for an unknown short option such as "-x".
    return refuse("unknown option '%s'", given);
}

OptionsVerdict parse_options(int argc, char** argv)
{
    // Holds the OptionId of the first mode option, so the complaint about a second one can name
    // both.
    int mode_option = 0;             // the window mode option given, if any
    bool to_given = false;           // --to, which applies to a capture only
    const char* live_only = nullptr; // an option that applies to live play only
    // Nothing is printed by getopt itself: every complaint is one line of ours. Parsing
    // stops at the first argument that is not an option ('+'), which is then refused.
    opterr = 0;
    // Setting optind to 0 rather than 1 makes glibc's getopt reset itself fully, so parsing can
    // start over on a new argv.
    optind = 0;
    for (;;) {
        // The leading ':' in the short option string makes a missing value come back as ':'
        // instead of '?', which routes it to refuse_missing_value.
        const int id = getopt_long(argc, argv, "+:h", LONG_OPTIONS, nullptr);
        if (id == -1) {
            break;
        }
        switch (id) {
        case OPTION_WINDOWED:
        case OPTION_FULLSCREEN:
        case OPTION_DESKTOP:
            // A repeated mode option is refused too: "--windowed --windowed" names --windowed
            // twice.
            if (mode_option) {
                return refuse("--%s and --%s do not go together", option_name(mode_option), option_name(id));
            }
            mode_option = id;
            mode_choice = id == OPTION_WINDOWED     ? ModeChoice::windowed_mode
                          : id == OPTION_FULLSCREEN ? ModeChoice::fullscreen_mode
                                                    : ModeChoice::desktop_mode;
            break;
        case OPTION_SIZE:
            if (!parse_size(optarg)) {
                return refuse_value(id, optarg);
            }
            break;
        case OPTION_MAX_FPS:
            if (!parse_number(optarg, 0.0, true, MAX_FPS_LIMIT, &max_frames_per_second)) {
                return refuse_value(id, optarg);
            }
            // Remembered so that the check after the loop can refuse --max-fps together with
            // --capture.
            live_only = "--max-fps";
            break;
        case OPTION_MSAA:
            if (!parse_msaa(optarg)) {
                return refuse_value(id, optarg);
            }
            break;
        case OPTION_FPS:
            if (!parse_fps(optarg)) {
                return refuse_value(id, optarg);
            }
            break;
        case OPTION_CAPTURE:
            // "--capture=" reaches this point with an empty optarg, which is refused like a
            // missing value.
            if (optarg[0] == '\0') {
                return refuse_missing_value(id);
            }
            capture_path = optarg;
            break;
        case OPTION_FROM:
        case OPTION_TO:
            // --from and --to share the range 0 to CAPTURE_TIME_LIMIT, 0 included; --from writes
            // start_moment and --to writes capture_to.
            if (!parse_number(optarg, 0.0, false, CAPTURE_TIME_LIMIT, id == OPTION_FROM ? &start_moment : &capture_to)) {
                return refuse_value(id, optarg);
            }
            // Remembered so that --to without --capture can be refused once every option has been
            // seen.
            to_given = to_given || id == OPTION_TO;
            break;
        case OPTION_OVERWRITE:
            capture_overwrite = true;
            break;
        case OPTION_DATA:
            if (optarg[0] == '\0') {
                return refuse_missing_value(id);
            }
            data_folder = optarg;
            break;
        case OPTION_HELP:
            // --help or --version ends parsing at once; any options after it go unchecked.
            std::printf("%s\n\n%s", USAGE, HELP);
            return OptionsVerdict::exit_success;
        case OPTION_VERSION:
            std::printf("qorvel-demo %s\n", QORVEL_VERSION);
            return OptionsVerdict::exit_success;
        // optopt holds the id of the option whose value is missing, as when "--size" is the last
        // argument.
        case ':':
            return refuse_missing_value(optopt);
        default:
            // argv[optind - 1] is the argument getopt_long has just stepped past, quoted as the
            // user typed it.
            return refuse_option(argv[optind - 1], optopt);
        }
    }
    // With '+', getopt_long stops at the first non-option, so any argument left over is refused
    // here rather than ignored.
    if (optind < argc) {
        return refuse("unexpected argument '%s' (options begin with --)", argv[optind]);
    }
    // The pairing checks run after the loop because options come in any order: "--to 5 --capture
    // out.mp4" passes.
    if (to_given && !capture_path) {
        return refuse("--to applies only with --capture");
    }
    // A capture says itself that it has no frame to write; a live show would end at once.
    if (!capture_path && start_moment > SHOW_END_TIME) {
        return refuse("--from %g lies after the show's end at %.2f s", start_moment, SHOW_END_TIME);
    }
    if (capture_overwrite && !capture_path) {
        return refuse("--overwrite applies only with --capture");
    }
    // Only fullscreen or desktop conflicts with a capture; --windowed passes. mode_option is set
    // whenever mode_choice has one of these values, so the complaint names the option given.
    if (capture_path && (mode_choice == ModeChoice::fullscreen_mode || mode_choice == ModeChoice::desktop_mode)) {
        return refuse("--%s does not go with --capture, which draws off screen", option_name(mode_option));
    }
    if (capture_path && live_only) {
        return refuse("%s paces live play, not a capture", live_only);
    }
    // --to must lie strictly after --from, so "--from 10 --to 10" is refused; a negative
    // capture_to skips this check.
    if (capture_to >= 0.0 && capture_to <= start_moment) {
        return refuse("--to %g does not lie after --from %g", capture_to, start_moment);
    }
    // Reached only when every option parsed and every pairing rule above held.
    return OptionsVerdict::run;
}
