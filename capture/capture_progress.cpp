// The capture's progress and the estimate of the time left.
#include "capture/capture_progress.h"
#include "capture/capture_frames.h"
#include "capture/capture_system.h"
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Milliseconds a frame at 640x480 and at 1920x1080, measured by bench/run's profile rows on
// a 2-core machine with nothing else running, each frame finished before the next.
constexpr int STRETCH_COUNT = COST_STRETCH_COUNT;
const CostStretch COST_PROFILE[STRETCH_COUNT] = {
    {0.0, 2.6, 14.8},         // the landscape under the filter
    {17.85, 2.9, 16.0},       // quad chain and tube join
    {50.765507, 13.2, 66.9},  // the blurred scroll plane
    {63.27, 4.4, 22.5},       // the logos
    {91.35, 3.8, 20.3},       // the wide fogged view
    {118.32, 8.3, 26.4},      // the cube lattice
    {125.07, 37.5, 149.2},    // the lattice twice, blurred
    {145.36, 1.3, 10.2},      // the full picture
    {152.13, 47.8, 125.0},    // particles, blurred
    {158.85, 21.1, 103.0},    // wave grids, blurred, and the greets
    {212.95845, 2.1, 12.5},   // credits
};
constexpr double SMALL_PIXELS = 640.0 * 480.0;
constexpr double LARGE_PIXELS = 1920.0 * 1080.0;
constexpr int MIN_FRAMES_SEEN = 5;          // frames of a stretch before its own cost counts
// Before any frame of a kind is seen: an unseen frame costs about half a millisecond, and a
// written one its profile cost plus the read-back and encoding, which grow with the pixels
// (5 ms at 640x480, 33 ms at 1920x1080 on a busy 2-core machine).
constexpr double UNSEEN_FRAME_GUESS = 0.5e-3;      // seconds
constexpr double WRITE_COST_PER_PIXEL = 16e-9;     // seconds
constexpr double UPDATE_INTERVAL = 0.25;    // seconds between new estimates (and redraws)
constexpr double LINE_INTERVAL = 5.0;       // seconds between plain progress lines
// The first frames build what the show needs once; an estimate from them alone is far off.
constexpr double FIRST_ESTIMATE_AFTER = 1.0;   // seconds
constexpr double LEFT_SMOOTHING = 3.0;      // seconds for the time left shown to follow an estimate
constexpr int BAR_WIDTH = 30;               // characters, at most
constexpr int BAR_MIN_WIDTH = 8;            // narrower than this, no bar
constexpr int DEFAULT_COLUMNS = 80;
constexpr int LINE_CAPACITY = 256;          // bytes of a progress line

static int64_t progress_first = 0;
static int64_t progress_end = 0;
static double write_cost_guess = 0.0;            // seconds a written frame adds to its drawing
static double stretch_cost[STRETCH_COUNT];       // the profile's cost at this capture's size
static int64_t stretch_start[STRETCH_COUNT + 1];  // first frame of each stretch; end last
// Time spent and frames counted per stretch, [stretch][written].
static double seen_seconds[STRETCH_COUNT][2];
static int64_t seen_frames[STRETCH_COUNT][2];
static double total_seconds = 0.0;
static double phase_seconds[2];          // time spent in the run-up [0] and writing [1]
static double last_update = -1.0;        // total_seconds at the latest estimate
static double last_print = -1.0;         // total_seconds at the latest print
static double shown_left = -1.0;         // seconds; negative while none is shown
static int shown_percent[2];             // of each phase; never goes back
static bool on_terminal = false;
static bool line_shown = false;          // a line on the terminal waits to be cleared

void start_progress(int64_t first, int64_t end, int64_t pixels)
{
    progress_first = first;
    progress_end = end;
    const double size = (static_cast<double>(pixels) - SMALL_PIXELS) / (LARGE_PIXELS - SMALL_PIXELS);
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        const double cost = COST_PROFILE[s].cost_small + size * (COST_PROFILE[s].cost_large - COST_PROFILE[s].cost_small);
        stretch_cost[s] = cost > 0.1 ? cost : 0.1;
    }
    write_cost_guess = static_cast<double>(pixels) * WRITE_COST_PER_PIXEL;
    int64_t unused = 0;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        capture_frame_range(COST_PROFILE[s].from, -1.0, &stretch_start[s], &unused);
    }
    stretch_start[STRETCH_COUNT] = end;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        seen_seconds[s][0] = seen_seconds[s][1] = 0.0;
        seen_frames[s][0] = seen_frames[s][1] = 0;
    }
    total_seconds = 0.0;
    phase_seconds[0] = phase_seconds[1] = 0.0;
    last_update = -1.0;
    last_print = -1.0;
    shown_left = -1.0;
    shown_percent[0] = shown_percent[1] = 0;
    on_terminal = isatty(STDERR_FILENO) != 0;
    line_shown = false;
}

static int stretch_of(int64_t n)
{
    int s = 0;
    while (s + 1 < STRETCH_COUNT && n >= stretch_start[s + 1]) {
        ++s;
    }
    return s;
}

void count_frame(int64_t n, double seconds)
{
    const int written = n >= progress_first ? 1 : 0;
    seen_seconds[stretch_of(n)][written] += seconds;
    ++seen_frames[stretch_of(n)][written];
    phase_seconds[written] += seconds;
    total_seconds += seconds;
}

// A frame's time as overhead + scale x its profile cost (the capture's read-back and encoding
// cost about the same for every frame; the drawing scales with the profile), fitted to the
// frames seen that were (not) written. Until stretches of clearly different cost have been
// seen the two cannot be told apart: the profile's own scale (1) is taken, and the rest of
// the seen time is overhead; on a machine faster than the profile's, where that would leave
// a negative overhead, the seen time is all scale. *scale 0: no frame seen.
static void fit_cost_model(int written, double* overhead, double* scale)
{
    double frames = 0.0;
    double sum_cost = 0.0;
    double sum_seconds = 0.0;
    double min_cost = 0.0;
    double max_cost = 0.0;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        const double n = static_cast<double>(seen_frames[s][written]);
        const double cost = stretch_cost[s] * 1e-3;
        if (seen_frames[s][written] >= MIN_FRAMES_SEEN) {
            min_cost = min_cost == 0.0 || cost < min_cost ? cost : min_cost;
            max_cost = cost > max_cost ? cost : max_cost;
        }
        frames += n;
        sum_cost += n * cost;
        sum_seconds += seen_seconds[s][written];
    }
    *overhead = 0.0;
    *scale = 0.0;
    if (frames == 0.0) {
        return;
    }
    const double mean_cost = sum_cost / frames;
    const double mean_seconds = sum_seconds / frames;
    if (min_cost > 0.0 && max_cost >= 2.0 * min_cost) {
        // Weighted least squares over the stretches seen long enough.
        double fit_frames = 0.0;
        double fit_cost = 0.0;
        double fit_seconds = 0.0;
        for (int s = 0; s < STRETCH_COUNT; ++s) {
            const int64_t n = seen_frames[s][written];
            if (n >= MIN_FRAMES_SEEN) {
                fit_frames += static_cast<double>(n);
                fit_cost += static_cast<double>(n) * stretch_cost[s] * 1e-3;
                fit_seconds += seen_seconds[s][written];
            }
        }
        fit_cost /= fit_frames;
        fit_seconds /= fit_frames;
        double covariance = 0.0;
        double variance = 0.0;
        for (int s = 0; s < STRETCH_COUNT; ++s) {
            const int64_t n = seen_frames[s][written];
            if (n < MIN_FRAMES_SEEN) {
                continue;
            }
            const double cost = stretch_cost[s] * 1e-3;
            const double per_frame = seen_seconds[s][written] / static_cast<double>(n);
            covariance += static_cast<double>(n) * (cost - fit_cost) * (per_frame - fit_seconds);
            variance += static_cast<double>(n) * (cost - fit_cost) * (cost - fit_cost);
        }
        const double fitted_scale = covariance / variance;
        const double fitted_overhead = fit_seconds - fitted_scale * fit_cost;
        if (fitted_scale > 0.0 && fitted_overhead >= 0.0) {
            *overhead = fitted_overhead;
            *scale = fitted_scale;
            return;
        }
    }
    if (mean_seconds >= mean_cost) {
        *overhead = mean_seconds - mean_cost;
        *scale = 1.0;
    } else {
        *scale = mean_seconds / mean_cost;
    }
}

// Seconds of real time the frames of one kind (run unseen, or written) from `next` to the end
// will take, as estimated now.
static double seconds_left_of(int64_t next, int written)
{
    double overhead = 0.0;
    double scale = 0.0;
    fit_cost_model(written, &overhead, &scale);
    // A kind not met yet: the guesses. The cheap unseen frames say little of what drawing
    // and writing a frame costs.
    if (scale == 0.0) {
        overhead = written ? write_cost_guess : UNSEEN_FRAME_GUESS;
        scale = written ? 1.0 : 0.0;
    }
    double left = 0.0;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        // The part of this stretch from `next` on that is (not) written.
        int64_t a = next > stretch_start[s] ? next : stretch_start[s];
        int64_t b = progress_end < stretch_start[s + 1] ? progress_end : stretch_start[s + 1];
        if (written) {
            a = a > progress_first ? a : progress_first;
        } else {
            b = b < progress_first ? b : progress_first;
        }
        if (b <= a) {
            continue;
        }
        const int64_t seen = seen_frames[s][written];
        const double per_frame = seen >= MIN_FRAMES_SEEN
                                     ? seen_seconds[s][written] / static_cast<double>(seen)
                                     : overhead + scale * stretch_cost[s] * 1e-3;
        left += per_frame * static_cast<double>(b - a);
    }
    return left;
}

double estimated_seconds_left(int64_t next)
{
    return seconds_left_of(next, 0) + seconds_left_of(next, 1);
}

double smooth_seconds_left(double shown, double elapsed, double estimate)
{
    if (shown < 0.0) {
        return estimate;
    }
    const double counted = shown > elapsed ? shown - elapsed : 0.0;
    const double share = 1.0 - std::exp(-elapsed / LEFT_SMOOTHING);
    return counted + share * (estimate - counted);
}

int terminal_columns(int fd)
{
    const int width = terminal_width(fd);
    if (width > 0) {
        return width;
    }
    const char* columns = std::getenv("COLUMNS");
    const int from_environment = columns ? std::atoi(columns) : 0;
    return from_environment > 0 ? from_environment : DEFAULT_COLUMNS;
}

// "M:SS left", or "-:-- left" while not known.
static void format_left(int seconds, char* out, size_t capacity)
{
    if (seconds < 0) {
        std::snprintf(out, capacity, "-:-- left");
    } else {
        std::snprintf(out, capacity, "%d:%02d left", seconds / 60, seconds % 60);
    }
}

// The parts of a terminal line, in the order shown. Each way of writing the line keeps some.
enum LinePart { TAG = 1, PHASE = 2, SHORT_PHASE = 4, BAR = 8, PERCENT = 16, COUNTER = 32, SHOW = 64, LEFT = 128 };

// Appends `text` to the line in `out`, after `separator` unless it is the first part.
static void append_part(char* out, size_t capacity, const char* separator, const char* text)
{
    const size_t used = std::strlen(out);
    if (used + 1 < capacity) {
        std::snprintf(out + used, capacity - used, "%s%s", used > 0 ? separator : "", text);
    }
}

// The line with the given parts; the bar `bar_width` characters inside its brackets.
static void compose_line(const ProgressView& view, int parts, int bar_width, char* out, size_t capacity)
{
    char part[64];
    out[0] = '\0';
    if (parts & TAG) {
        append_part(out, capacity, " ", "capture:");
    }
    if ((parts & PHASE) && view.seeking) {
        std::snprintf(part, sizeof part, "seeking to %.1f s", view.seek_to);
        append_part(out, capacity, " ", part);
    } else if (parts & (PHASE | SHORT_PHASE)) {
        append_part(out, capacity, " ", view.seeking ? "seeking" : "writing");
    }
    if (parts & BAR) {
        const int filled = view.percent * bar_width / 100;
        part[0] = '[';
        for (int i = 0; i < bar_width; ++i) {
            part[1 + i] = i < filled ? '#' : '.';
        }
        part[1 + bar_width] = ']';
        part[2 + bar_width] = '\0';
        append_part(out, capacity, " ", part);
    }
    if (parts & PERCENT) {
        std::snprintf(part, sizeof part, "%3d%%", view.percent);
        append_part(out, capacity, " ", part);
    }
    if ((parts & COUNTER) && !view.seeking) {
        std::snprintf(part, sizeof part, "frame %lld/%lld", static_cast<long long>(view.done),
                      static_cast<long long>(view.total));
        append_part(out, capacity, "  ", part);
    }
    if (parts & SHOW) {
        std::snprintf(part, sizeof part, "show %.1f s", view.show);
        append_part(out, capacity, "  ", part);
    }
    if (parts & LEFT) {
        format_left(view.seconds_left, part, sizeof part);
        append_part(out, capacity, "  ", part);
    }
}

void format_progress_line(const ProgressView& view, int columns, char* out, size_t capacity)
{
    // From the fullest to the barest; the first that fits is taken.
    const int ways[] = {
        TAG | PHASE | PERCENT | COUNTER | SHOW | LEFT,
        TAG | PHASE | PERCENT | COUNTER | LEFT,
        TAG | PHASE | PERCENT | LEFT,
        TAG | SHORT_PHASE | PERCENT | LEFT,
        SHORT_PHASE | PERCENT | LEFT,
        PERCENT | LEFT,
        PERCENT,
    };
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    char line[LINE_CAPACITY];
    // The fullest way, with a bar as wide as the room left allows.
    compose_line(view, ways[0], 0, line, sizeof line);
    const size_t without_bar = std::strlen(line);
    const size_t bar_room = room > without_bar + 3 ? room - without_bar - 3 : 0;  // " [" and "]"
    if (bar_room >= BAR_MIN_WIDTH) {
        const int bar_width = bar_room < BAR_WIDTH ? static_cast<int>(bar_room) : BAR_WIDTH;
        compose_line(view, ways[0] | BAR, bar_width, out, capacity);
        return;
    }
    for (const int parts : ways) {
        compose_line(view, parts, 0, line, sizeof line);
        if (std::strlen(line) <= room) {
            break;
        }
    }
    // Narrower than the barest way: cut.
    if (std::strlen(line) > room) {
        line[room] = '\0';
    }
    std::snprintf(out, capacity, "%s", line);
}

void format_progress_log(const ProgressView& view, char* out, size_t capacity)
{
    char left[32];
    format_left(view.seconds_left, left, sizeof left);
    if (view.seeking) {
        std::snprintf(out, capacity, "capture: seeking to %.1f s, %d%% (show %.1f s), %s", view.seek_to,
                      view.percent, view.show, left);
    } else {
        std::snprintf(out, capacity, "capture: %d%% (frame %lld of %lld, show %.1f s), %s", view.percent,
                      static_cast<long long>(view.done), static_cast<long long>(view.total), view.show, left);
    }
}

// The share of the phase of frame n done after it, by time (frames cost very different
// amounts); it never goes back, although the estimate it rests on may.
static int phase_percent(int64_t n)
{
    const int written = n >= progress_first ? 1 : 0;
    const int64_t phase_end = written ? progress_end : progress_first;
    double done = 1.0;
    if (n + 1 < phase_end) {
        const double left = seconds_left_of(n + 1, written);
        const double spent = phase_seconds[written];
        done = spent + left > 0.0 ? spent / (spent + left) : 0.0;
    }
    int percent = static_cast<int>(done * 100.0);
    percent = percent < 100 ? percent : 100;
    if (percent > shown_percent[written]) {
        shown_percent[written] = percent;
    }
    return shown_percent[written];
}

void print_progress(int64_t n)
{
    const bool last = n + 1 >= progress_end;
    if (!last && last_update >= 0.0 && total_seconds - last_update < UPDATE_INTERVAL) {
        return;
    }
    const double elapsed = last_update >= 0.0 ? total_seconds - last_update : total_seconds;
    last_update = total_seconds;
    const bool estimate_known = last || total_seconds >= FIRST_ESTIMATE_AFTER;
    if (last) {
        shown_left = 0.0;
    } else if (estimate_known) {
        shown_left = smooth_seconds_left(shown_left, elapsed, estimated_seconds_left(n + 1));
    }

    ProgressView view {};
    view.seeking = n < progress_first;
    view.seek_to = capture_frame_time(progress_first);
    view.percent = phase_percent(n);
    view.done = n + 1 > progress_first ? n + 1 - progress_first : 0;
    view.total = progress_end - progress_first;
    view.show = capture_frame_time(n + 1);
    view.seconds_left = shown_left >= 0.0 ? static_cast<int>(shown_left + 0.5) : -1;

    char line[LINE_CAPACITY];
    if (on_terminal) {
        format_progress_line(view, terminal_columns(STDERR_FILENO), line, sizeof line);
        // Back to the line's start, the new text, and the rest of the old one cleared.
        std::fprintf(stderr, "\r%s\033[K", line);
        line_shown = true;
    } else {
        // The first line once the estimate means something, then every few seconds.
        if (!last && (!estimate_known || (last_print >= 0.0 && total_seconds - last_print < LINE_INTERVAL))) {
            return;
        }
        format_progress_log(view, line, sizeof line);
        std::fprintf(stderr, "%s\n", line);
    }
    last_print = total_seconds;
    std::fflush(stderr);
}

void end_progress_line()
{
    if (line_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    line_shown = false;
    last_print = -1.0;
}
