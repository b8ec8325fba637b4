// The capture's progress and the estimate of the time left.
#include "shell/capture_progress.h"
#include "shell/capture.h"
#include <unistd.h>
#include <cstdio>
#include <ctime>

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

double estimated_seconds_left(int64_t next)
{
    double overhead[2];
    double scale[2];
    fit_cost_model(0, &overhead[0], &scale[0]);
    fit_cost_model(1, &overhead[1], &scale[1]);
    // A kind of frame not met yet is taken to cost what the other kind does.
    for (int written = 0; written < 2; ++written) {
        if (scale[written] == 0.0) {
            overhead[written] = overhead[1 - written];
            scale[written] = scale[1 - written];
        }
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
            const double per_frame = seen >= MIN_FRAMES_SEEN
                                         ? seen_seconds[s][written] / static_cast<double>(seen)
                                         : overhead[written] + scale[written] * stretch_cost[s] * 1e-3;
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
