// qorvel-bench: renders the show in-process, frame by frame with demo_time set as the
// fixed-step clock would set it, and prints figures as "key value..." lines for bench/run.
// Also times the start-up's parts alone and a whole start of the real program.
#include "bench/alloc_count.h"
#include "desktop/sound/music.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/show_files.h"
#include "capture/capture.h"
#include "capture/capture_progress.h"
#include "core/clock.h"
#include "desktop/loop.h"
#include "desktop/watch.h"
#include "desktop/window.h"
#include "core/textures/texture.h"
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#if QORVEL_HAVE_CALLGRIND_H
#include <valgrind/callgrind.h>
#else
// Without valgrind's header the callgrind mode still runs, measuring nothing.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A stretch of each act, well inside it, away from the cuts.
struct Stretch {
    const char* name;
    double from;  // seconds, included
    double to;    // seconds, excluded
};
constexpr int STRETCH_COUNT = 4;
constexpr Stretch STRETCHES[STRETCH_COUNT] = {
    {"first_act", 52.0, 58.0},    // landscape, chain, tube, filter, blurred plane
    {"second_act", 126.0, 132.0}, // cube lattice twice, blurred, two pictures
    {"greets", 166.0, 172.0},     // blurred wave grids, first and second logo
    {"credits", 215.0, 221.0},    // credits picture and quad spiral
};

constexpr int FRAME_CAPACITY = 60000;    // frames of one run: the whole show at 240 per second
// Lead-in between stretches: one frame a second reaches every window that switches state
// (the shortest, black fog at 118.0 s, starts on a whole second) at a fraction of the cost.
constexpr double LEAD_IN_STEP = 1.0;     // seconds

static double frame_ms[FRAME_CAPACITY];  // wall time of each frame drawn, milliseconds
static float frame_time[FRAME_CAPACITY]; // demo_time of each frame drawn, seconds

static double now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The program's own window and set-up: the same pixel format, context and init_demo, at
// window_width x window_height (640x480 unless the mode's arguments say otherwise).
static bool open_show()
{
    if (!open_window(window_title, window_width, window_height, 32, false)) {
        std::fprintf(stderr, "bench: cannot open the window\n");
        return false;
    }
    return true;
}

// One pass of the loop as the program makes it: draw, next time, swap. glFinish makes the
// wall time cover the drawing itself on drivers whose swap does not wait for it.
static double draw_one(float t)
{
    demo_time = t;
    const double start = now_ms();
    draw_frame();
    swap_buffers();
    glFinish();
    return now_ms() - start;
}

static void percentiles(double* values, int count, double* median, double* p99)
{
    std::sort(values, values + count);
    *median = count % 2 ? values[count / 2] : 0.5 * (values[count / 2 - 1] + values[count / 2]);
    int index = static_cast<int>(std::ceil(0.99 * count)) - 1;
    *p99 = values[std::max(index, 0)];
}

// Every frame of the show from 0 at a fixed rate; frame costs of the stretches, the whole
// show's frame rate and the allocations made while frames were drawn.
static int run_frames(int fps)
{
    if (!open_show()) {
        return 1;
    }
    int frames = 0;
    double total_ms = 0.0;
    start_counting_allocations();
    for (long n = 0; frames < FRAME_CAPACITY; ++n) {
        const float t = static_cast<float>(static_cast<double>(n) / fps);
        if (static_cast<double>(t) > SHOW_END_TIME) {
            break;
        }
        frame_time[frames] = t;
        frame_ms[frames] = draw_one(t);
        total_ms += frame_ms[frames];
        ++frames;
    }
    stop_counting_allocations();

    static double stretch_ms[FRAME_CAPACITY];
    for (const Stretch& s : STRETCHES) {
        int count = 0;
        for (int i = 0; i < frames; ++i) {
            if (frame_time[i] >= s.from && frame_time[i] < s.to) {
                stretch_ms[count++] = frame_ms[i];
            }
        }
        double median = 0.0;
        double p99 = 0.0;
        if (count > 0) {
            percentiles(stretch_ms, count, &median, &p99);
        }
        std::printf("frame %s %.2f %.2f %d\n", s.name, median, p99, count);
    }
    std::printf("show %d %.3f\n", frames, total_ms / 1e3);
    std::printf("allocs %ld %ld %d\n", alloc_total, alloc_own, frames);
    for (int i = 0; i < alloc_site_count; ++i) {
        std::printf("alloc_site %ld %s\n", alloc_sites[i].count, alloc_sites[i].object);
    }
    return 0;
}

// Lead-in at LEAD_IN_STEP, then each stretch: warm frames, then measured frames at the
// given rate. Under callgrind only the measured frames are instrumented, one dump each.
static int run_schedule(int fps, int warm, int measured, bool callgrind)
{
    if (!open_show()) {
        return 1;
    }
    int frames = 0;
    double total_ms = 0.0;
    double t = 0.0;
    for (const Stretch& s : STRETCHES) {
        for (; t < s.from; t += LEAD_IN_STEP) {
            total_ms += draw_one(static_cast<float>(t));
            ++frames;
        }
        for (int i = 0; i < warm; ++i) {
            total_ms += draw_one(static_cast<float>(s.from + static_cast<double>(i) / fps));
            ++frames;
        }
        if (callgrind) {
            CALLGRIND_START_INSTRUMENTATION;
            CALLGRIND_ZERO_STATS;
        }
        const int first = frames;
        double stretch_total = 0.0;
        for (int i = warm; i < warm + measured; ++i) {
            const double ms = draw_one(static_cast<float>(s.from + static_cast<double>(i) / fps));
            stretch_total += ms;
            total_ms += ms;
            ++frames;
        }
        if (callgrind) {
            CALLGRIND_DUMP_STATS_AT(s.name);
            CALLGRIND_STOP_INSTRUMENTATION;
        }
        // Frame numbers count the swaps, the loading picture's being frame 0.
        std::printf("stretch %s %d %d %.3f\n", s.name, first + 1, frames, stretch_total / 1e3);
        t = std::ceil((s.from + static_cast<double>(warm + measured) / fps) / LEAD_IN_STEP) *
            LEAD_IN_STEP;
    }
    std::printf("schedule %d %.3f\n", frames, total_ms / 1e3);
    return 0;
}

// A GL context like the program's, without the show's set-up.
static bool open_bare_context()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bench: %s\n", SDL_GetError());
        return false;
    }
    glFinish();
    return true;
}

static int run_pictures()
{
    const double context_start = now_ms();
    if (!open_bare_context()) {
        return 1;
    }
    std::printf("context %.2f\n", now_ms() - context_start);
    static Texture pictures[SHOW_PICTURE_COUNT];
    const double start = now_ms();
    for (int i = 0; i < SHOW_PICTURE_COUNT; ++i) {
        pictures[i].load_jpeg(SHOW_PICTURE_FILES[i], false);
    }
    glFinish();
    std::printf("pictures %.2f\n", now_ms() - start);
    return 0;
}

static int run_music()
{
    const double start = now_ms();
    const int failed = start_music(MUSIC_FILE_NAME);
    std::printf("music %.2f %d\n", now_ms() - start, failed);
    stop_music(music_stream);
    return 0;
}

// Starts the program with the first-frame shim preloaded, which stamps the monotonic clock
// once the first frame of the show is drawn and ends the process.
static int run_first_frame(int repeat, const char* shim, char** command)
{
    setenv("LD_PRELOAD", shim, 1);
    char stamp_name[] = "/tmp/qorvel-bench-stamp-XXXXXX";
    const int fd = mkstemp(stamp_name);
    if (fd < 0) {
        std::perror("bench");
        return 1;
    }
    close(fd);
    setenv("QORVEL_BENCH_STAMP", stamp_name, 1);
    static double ms[64];
    repeat = std::min(repeat, 64);
    for (int r = 0; r < repeat; ++r) {
        const double start = now_ms();
        pid_t pid;
        if (posix_spawn(&pid, command[0], nullptr, nullptr, command, environ) != 0) {
            std::perror("bench: spawn");
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        FILE* file = std::fopen(stamp_name, "r");
        double stamp = 0.0;
        if (!file || std::fscanf(file, "%lf", &stamp) != 1 || stamp <= 0.0) {
            std::fprintf(stderr, "bench: no first frame stamp (status %d)\n", status);
            return 1;
        }
        std::fclose(file);
        ms[r] = stamp - start;
    }
    unlink(stamp_name);
    double median = 0.0;
    double p99 = 0.0;
    percentiles(ms, repeat, &median, &p99);
    std::printf("first_frame %.2f %.2f %d\n", median, p99, repeat);
    return 0;
}

// The frames of a capture that are drawn but not written: from 0 to `to` seconds at the fixed
// step, each drawn and shown as the capture draws it (no read-back, no encoding, no pacing),
// timed from the first to the last with the GL work finished.
// The capture's own window and clock at `fps`; *end: one past the last frame before `to`
// (the show's end when `to` is negative).
static bool open_capture_frames(int fps, double to, int64_t* end)
{
    fixed_step_rate = fps;
    fixed_step_ticks = 1;
    int64_t first = 0;
    capture_frame_range(0.0, to, &first, end);
    return open_capture_window();
}

static int run_render_only(int fps, double to)
{
    int64_t end = 0;
    if (!open_capture_frames(fps, to, &end)) {
        return 1;
    }
    const double start = now_ms();
    for (int64_t n = 0; n < end; ++n) {
        draw_capture_frame(false);
    }
    glFinish();
    const double seconds = (now_ms() - start) / 1e3;
    std::printf("render_only %dx%d %lld %.3f\n", window_width, window_height,
                static_cast<long long>(end), seconds);
    return 0;
}

// The frames of a capture before `to` run unseen, by each way of keeping their pixels from
// being made, and drawn (as render-only draws them) for comparison; each run from a rewound
// show, timed with the GL work finished. GL_RASTERIZER_DISCARD is measured here only: it costs
// what the empty scissor does, and the program uses neither where conditional rendering exists.
static int run_unseen(int fps, double to)
{
    int64_t end = 0;
    if (!open_capture_frames(fps, to, &end)) {
        return 1;
    }
    const char* const methods[] = {"conditional_render", "empty_scissor", "rasterizer_discard", "drawn"};
    for (const char* method : methods) {
        rewind_show();
        glFinish();
        const double start = now_ms();
        if (std::strcmp(method, "conditional_render") == 0 || std::strcmp(method, "empty_scissor") == 0) {
            unseen_method = method[0] == 'c' ? UnseenMethod::conditional_render : UnseenMethod::empty_scissor;
            begin_unseen_frames();
        } else if (std::strcmp(method, "rasterizer_discard") == 0) {
            glEnable(GL_RASTERIZER_DISCARD);
        }
        for (int64_t n = 0; n < end; ++n) {
            demo_time = static_cast<float>(capture_frame_time(n));
            if (std::strcmp(method, "drawn") == 0) {
                draw_capture_frame(false);
            } else {
                draw_frame();
            }
        }
        if (std::strcmp(method, "rasterizer_discard") == 0) {
            glDisable(GL_RASTERIZER_DISCARD);
        } else if (std::strcmp(method, "drawn") != 0) {
            end_unseen_frames();
        }
        glFinish();
        std::printf("unseen %s %lld %.3f\n", method, static_cast<long long>(end), (now_ms() - start) / 1e3);
        std::fflush(stdout);
    }
    unseen_method = UnseenMethod::best;
    return 0;
}

// A seek back of SEEK_STEP from `from` seconds, as the live loop runs it (60 unseen frames a
// second, from a rewound show), timed to its landing; then rewind_show alone against the
// start-up it replaces, init_demo run again in the same context (medians of 5).
static int run_seek_back(double from)
{
    if (!open_show()) {
        return 1;
    }
    start_demo_clock();
    demo_time = static_cast<float>(from);
    const double start = now_ms();
    seek_show(from - SEEK_STEP, true);
    while (seeking) {
        run_held_pass();
    }
    glFinish();
    std::printf("seek_back %.3f %.3f %.3f\n", from, from - SEEK_STEP, (now_ms() - start) / 1e3);
    double rewind_ms[5];
    double startup_ms[5];
    for (int i = 0; i < 5; ++i) {
        glFinish();
        double t0 = now_ms();
        rewind_show();
        glFinish();
        rewind_ms[i] = now_ms() - t0;
        t0 = now_ms();
        init_demo();
        glFinish();
        startup_ms[i] = now_ms() - t0;
    }
    double rewind_median = 0.0;
    double startup_median = 0.0;
    double unused = 0.0;
    percentiles(rewind_ms, 5, &rewind_median, &unused);
    percentiles(startup_ms, 5, &startup_median, &unused);
    std::printf("rewind %.3f %.3f\n", rewind_median, startup_median);
    return 0;
}

// Home, then a seek forward to `to`, as the live loop runs them: the time from the key to the
// landing, the frames between run unseen.
static int run_seek_to(double to)
{
    if (!open_show()) {
        return 1;
    }
    start_demo_clock();
    demo_time = 100.0f;
    seek_show(0.0, true);
    while (seeking) {
        run_held_pass();
    }
    const double start = now_ms();
    seek_show(to, false);
    while (seeking) {
        run_held_pass();
    }
    glFinish();
    std::printf("seek_to 0 %.3f %.3f\n", to, (now_ms() - start) / 1e3);
    return 0;
}

// The live loop's pacing on the lightest stretch (the credits): frames drawn and shown as
// the loop does, each followed by the wait for its slot at `cap` frames a second.
static int run_pacing(double cap, double seconds)
{
    if (!open_show()) {
        return 1;
    }
    max_frames_per_second = cap;
    demo_time = 215.0f;
    static double interval_ms[FRAME_CAPACITY];
    int frames = 0;
    const double start = now_ms();
    double last = start;
    while (now_ms() - start < seconds * 1e3 && frames < FRAME_CAPACITY) {
        draw_frame();
        swap_buffers();
        wait_for_frame_slot();
        const double now = now_ms();
        interval_ms[frames++] = now - last;
        last = now;
    }
    const double elapsed = (last - start) / 1e3;
    double median = 0.0;
    double p99 = 0.0;
    // The first interval includes the first slot's start; the rest are the pace.
    percentiles(interval_ms + 1, frames - 1, &median, &p99);
    std::printf("pacing %.1f %.2f %.2f %.2f %d\n", cap, frames / elapsed, median, p99, frames);
    return 0;
}

// The cost of a frame in each stretch of the capture's cost profile, drawn as a capture draws
// it, each frame finished before the next so that its time is its own.
static int run_profile(int fps)
{
    int64_t end = 0;
    if (!open_capture_frames(fps, -1.0, &end)) {
        return 1;
    }
    double stretch_ms[COST_STRETCH_COUNT] = {};
    int64_t stretch_frames[COST_STRETCH_COUNT] = {};
    for (int64_t n = 0; n < end; ++n) {
        const double t = capture_frame_time(n);
        int s = 0;
        while (s + 1 < COST_STRETCH_COUNT && t >= COST_PROFILE[s + 1].from) {
            ++s;
        }
        const double start = now_ms();
        draw_capture_frame(false);
        glFinish();
        stretch_ms[s] += now_ms() - start;
        ++stretch_frames[s];
    }
    for (int s = 0; s < COST_STRETCH_COUNT; ++s) {
        std::printf("profile %dx%d %.6f %.2f %.2f %.2f %lld\n", window_width, window_height,
                    COST_PROFILE[s].from, COST_PROFILE[s].cost_small, COST_PROFILE[s].cost_large,
                    stretch_frames[s] ? stretch_ms[s] / static_cast<double>(stretch_frames[s]) : 0.0,
                    static_cast<long long>(stretch_frames[s]));
    }
    return 0;
}

// "WIDTHxHEIGHT" into window_width and window_height.
static bool read_size(const char* text)
{
    return std::sscanf(text, "%dx%d", &window_width, &window_height) == 2 && window_width > 0 &&
           window_height > 0;
}

static void usage()
{
    std::fprintf(stderr,
                 "usage: qorvel-bench frames FPS | schedule FPS WARM FRAMES [WxH] | callgrind FPS "
                 "WARM FRAMES | pictures | music | first-frame REPEAT SHIM PROGRAM [ARGS...] | "
                 "render-only FPS TO WxH | pacing CAP SECONDS | profile FPS [WxH] | unseen FPS TO | "
                 "seek-back FROM | seek-to TO\n");
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage();
        return 2;
    }
    const char* mode = argv[1];
    if (std::strcmp(mode, "frames") == 0 && argc == 3) {
        return run_frames(std::max(1, std::atoi(argv[2])));
    }
    if (std::strcmp(mode, "schedule") == 0 && argc == 6 && !read_size(argv[5])) {
        usage();
        return 2;
    }
    if ((std::strcmp(mode, "schedule") == 0 && argc == 6) ||
        ((std::strcmp(mode, "schedule") == 0 || std::strcmp(mode, "callgrind") == 0) && argc == 5)) {
        return run_schedule(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]),
                            std::max(1, std::atoi(argv[4])), std::strcmp(mode, "callgrind") == 0);
    }
    if (std::strcmp(mode, "pictures") == 0) {
        return run_pictures();
    }
    if (std::strcmp(mode, "music") == 0) {
        return run_music();
    }
    if (std::strcmp(mode, "render-only") == 0 && argc == 5 && read_size(argv[4])) {
        return run_render_only(std::max(1, std::atoi(argv[2])), std::atof(argv[3]));
    }
    if (std::strcmp(mode, "unseen") == 0 && argc == 4) {
        return run_unseen(std::max(1, std::atoi(argv[2])), std::atof(argv[3]));
    }
    if (std::strcmp(mode, "seek-back") == 0 && argc == 3) {
        return run_seek_back(std::atof(argv[2]));
    }
    if (std::strcmp(mode, "seek-to") == 0 && argc == 3) {
        return run_seek_to(std::atof(argv[2]));
    }
    if (std::strcmp(mode, "profile") == 0 && (argc == 3 || (argc == 4 && read_size(argv[3])))) {
        return run_profile(std::max(1, std::atoi(argv[2])));
    }
    if (std::strcmp(mode, "pacing") == 0 && argc == 4) {
        return run_pacing(std::atof(argv[2]), std::atof(argv[3]));
    }
    if (std::strcmp(mode, "first-frame") == 0 && argc >= 5) {
        return run_first_frame(std::max(1, std::atoi(argv[2])), argv[3], argv + 4);
    }
    usage();
    return 2;
}
