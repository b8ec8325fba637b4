// The capture's progress and the estimate of the time left.
#include "shell/capture_progress.h"
#include "shell/capture.h"
#include <unistd.h>
#include <cstdio>
#include <ctime>

// Measured on a 2-core machine, each frame finished before the next.
constexpr int STRETCH_COUNT = COST_STRETCH_COUNT;
const CostStretch COST_PROFILE[STRETCH_COUNT] = {
    {0.0, 2.4, 15.4},         // the landscape under the filter
    {17.85, 2.8, 17.1},       // quad chain and tube join
    {50.765507, 17.6, 67.0},  // the blurred scroll plane
    {63.27, 6.2, 21.5},       // the logos
    {91.35, 6.0, 19.6},       // the wide fogged view
    {118.32, 10.6, 43.2},     // the cube lattice
    {125.07, 48.2, 387.8},    // the lattice twice, blurred
    {145.36, 1.5, 45.7},      // the full picture
    {152.13, 49.0, 354.0},    // particles, blurred
    {158.85, 23.5, 253.8},    // wave grids, blurred, and the greets
    {212.95845, 1.9, 17.8},   // credits
};
constexpr double SMALL_PIXELS = 640.0 * 480.0;
constexpr double LARGE_PIXELS = 1920.0 * 1080.0;
constexpr int MIN_FRAMES_SEEN = 5;          // frames of a stretch before its own cost counts
constexpr double TERMINAL_INTERVAL = 0.25;  // seconds between redraws of the bar
constexpr double LINE_INTERVAL = 5.0;       // seconds between plain progress lines
constexpr int BAR_WIDTH = 30;               // characters

static int64_t progress_first = 0;
static int64_t progress_end = 0;
static double stretch_cost[STRETCH_COUNT];       // the profile's cost at this capture's size
static int64_t stretch_start[STRETCH_COUNT + 1];  // first frame of each stretch; end last
// Time spent and frames counted per stretch, [stretch][written].
static double seen_seconds[STRETCH_COUNT][2];
static int64_t seen_frames[STRETCH_COUNT][2];
static double total_seconds = 0.0;
static double last_print = -1.0;          // total_seconds at the latest print
static bool on_terminal = false;

void start_progress(int64_t first, int64_t end, int64_t pixels)
{
    progress_first = first;
    progress_end = end;
    const double size = (static_cast<double>(pixels) - SMALL_PIXELS) / (LARGE_PIXELS - SMALL_PIXELS);
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        const double cost = COST_PROFILE[s].cost_small + size * (COST_PROFILE[s].cost_large - COST_PROFILE[s].cost_small);
        stretch_cost[s] = cost > 0.1 ? cost : 0.1;
    }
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
    last_print = -1.0;
    on_terminal = isatty(STDERR_FILENO) != 0;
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
    total_seconds += seconds;
}

// Seconds per unit of profile cost among the frames seen that were (not) written; 0 when none.
static double seconds_per_cost(int written)
{
    double seconds = 0.0;
    double cost = 0.0;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        seconds += seen_seconds[s][written];
        cost += static_cast<double>(seen_frames[s][written]) * stretch_cost[s];
    }
    return cost > 0.0 ? seconds / cost : 0.0;
}

double estimated_seconds_left(int64_t next)
{
    double scale[2] = {seconds_per_cost(0), seconds_per_cost(1)};
    // A kind of frame not met yet is taken to cost what the other kind does.
    if (scale[0] == 0.0) {
        scale[0] = scale[1];
    }
    if (scale[1] == 0.0) {
        scale[1] = scale[0];
    }
    double left = 0.0;
    for (int s = 0; s < STRETCH_COUNT; ++s) {
        const int64_t from = next > stretch_start[s] ? next : stretch_start[s];
        const int64_t to = progress_end < stretch_start[s + 1] ? progress_end : stretch_start[s + 1];
        for (int written = 0; written < 2; ++written) {
            // The part of [from, to) that is (not) written.
            int64_t a = from;
            int64_t b = to;
            if (written) {
                a = a > progress_first ? a : progress_first;
            } else {
                b = b < progress_first ? b : progress_first;
            }
            if (b <= a) {
                continue;
            }
            const int64_t seen = seen_frames[s][written];
            const double per_frame = seen >= MIN_FRAMES_SEEN ? seen_seconds[s][written] / static_cast<double>(seen)
                                                             : stretch_cost[s] * scale[written];
            left += per_frame * static_cast<double>(b - a);
        }
    }
    return left;
}

void print_progress(int64_t n)
{
    const bool last = n + 1 >= progress_end;
    const double interval = on_terminal ? TERMINAL_INTERVAL : LINE_INTERVAL;
    if (!last && last_print >= 0.0 && total_seconds - last_print < interval) {
        return;
    }
    last_print = total_seconds;
    const double left = last ? 0.0 : estimated_seconds_left(n + 1);
    const double done = total_seconds + left > 0.0 ? total_seconds / (total_seconds + left) : 1.0;
    const double show = capture_frame_time(n + 1);
    const int left_seconds = static_cast<int>(left + 0.5);
    if (on_terminal) {
        char bar[BAR_WIDTH + 1];
        const int filled = static_cast<int>(done * BAR_WIDTH);
        for (int i = 0; i < BAR_WIDTH; ++i) {
            bar[i] = i < filled ? '#' : '.';
        }
        bar[BAR_WIDTH] = '\0';
        std::fprintf(stderr, "\rcapture: [%s] %3d%%  frame %lld/%lld  show %.1f s  %d:%02d left  %s",
                     bar, static_cast<int>(done * 100.0), static_cast<long long>(n + 1),
                     static_cast<long long>(progress_end), show, left_seconds / 60, left_seconds % 60,
                     last ? "\n" : "");
    } else {
        std::fprintf(stderr, "capture: %d%% (frame %lld of %lld, show %.1f s), %d:%02d left\n",
                     static_cast<int>(done * 100.0), static_cast<long long>(n + 1),
                     static_cast<long long>(progress_end), show, left_seconds / 60, left_seconds % 60);
    }
    std::fflush(stderr);
}

void end_progress_line()
{
    if (on_terminal && last_print >= 0.0) {
        std::fputc('\n', stderr);
    }
    last_print = -1.0;
}
