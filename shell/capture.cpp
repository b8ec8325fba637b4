// Headless capture: the main loop's frames at the fixed step, drawn from time 0 in an
// off-screen window, read back upright and written out, either piped as raw RGB to ffmpeg
// (muxed with the soundtrack into an MP4) or as numbered PNG files.
#include "shell/capture.h"
#include "shell/capture_failure.h"
#include "shell/clock.h"
#include "shell/main_loop.h"
#include "shell/options.h"
#include "shell/window.h"
#include "compositing/radial_blur.h"
#include "music/music.h"
#include "sequencer/demo.h"
#include "sequencer/show_files.h"
#include <GL/gl.h>
#include <png.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

unsigned char capture_pixels[SHOW_WIDTH * SHOW_HEIGHT * 3];

constexpr int ROW_BYTES = SHOW_WIDTH * 3;
constexpr double PROGRESS_INTERVAL = 0.25;  // seconds of real time between progress lines
constexpr int PNG_COMPRESSION_LEVEL = 3;    // zlib level: most of the size gain, little time

static unsigned char row_swap[ROW_BYTES];
static char temp_path[CAPTURE_PATH_CAPACITY + 16];  // a file while it is being written
static char frame_path[CAPTURE_PATH_CAPACITY];    // the PNG file of the current frame
static char ffmpeg_path[CAPTURE_PATH_CAPACITY];   // the encoder found on PATH
static pid_t encoder_pid = -1;                     // ffmpeg; -1 when not running
static int encoder_fd = -1;                        // write end of ffmpeg's standard input
static int64_t capture_reached = 0;                // the frame being drawn or written

extern char** environ;

double capture_frame_time(int64_t n)
{
    return static_cast<double>(n * fixed_step_ticks) / static_cast<double>(fixed_step_rate);
}

// demo_time as the timeline sees it in frame n: the clock's float.
static double frame_demo_time(int64_t n)
{
    return static_cast<double>(static_cast<float>(capture_frame_time(n)));
}

// The first frame n from `guess` on (searching both ways) whose time is at or after `from`.
static int64_t first_frame_at_or_after(double from, int64_t guess)
{
    int64_t n = guess > 0 ? guess : 0;
    while (n > 0 && capture_frame_time(n - 1) >= from) {
        --n;
    }
    while (capture_frame_time(n) < from) {
        ++n;
    }
    return n;
}

void capture_frame_range(double from, double to, int64_t* first, int64_t* end)
{
    const double frames_per_second =
        static_cast<double>(fixed_step_rate) / static_cast<double>(fixed_step_ticks);
    *first = first_frame_at_or_after(from, static_cast<int64_t>(std::ceil(from * frames_per_second)));

    // The show's end is judged on the float demo_time, as the timeline judges it.
    int64_t n = static_cast<int64_t>(std::floor(SHOW_END_TIME * frames_per_second));
    while (n > 0 && frame_demo_time(n - 1) > SHOW_END_TIME) {
        --n;
    }
    while (frame_demo_time(n) <= SHOW_END_TIME) {
        ++n;
    }
    if (to >= 0.0) {
        int64_t before_to = first_frame_at_or_after(to, static_cast<int64_t>(std::ceil(to * frames_per_second)));
        if (before_to < n) {
            n = before_to;
        }
    }
    *end = n;
}

bool open_capture_window()
{
    // No display and no sound card are needed: the picture is read back and the music is
    // muxed from its file.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!open_window(window_title, SHOW_WIDTH, SHOW_HEIGHT, 32, false)) {
        return false;
    }
    fixed_step_frames = 0;
    demo_time = 0.0f;
    start_demo_clock();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

// GL rows run bottom-up; pictures and video run top-down.
static void read_frame()
{
    glReadPixels(0, 0, SHOW_WIDTH, SHOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, capture_pixels);
    for (int y = 0; y < SHOW_HEIGHT / 2; ++y) {
        unsigned char* top = capture_pixels + static_cast<size_t>(y) * ROW_BYTES;
        unsigned char* bottom = capture_pixels + static_cast<size_t>(SHOW_HEIGHT - 1 - y) * ROW_BYTES;
        std::memcpy(row_swap, top, ROW_BYTES);
        std::memcpy(top, bottom, ROW_BYTES);
        std::memcpy(bottom, row_swap, ROW_BYTES);
    }
}

void draw_capture_frame(bool read_back)
{
    draw_frame();
    // Read before the swap: with a double-buffered window the frame is still in the back buffer.
    if (read_back) {
        read_frame();
    }
    end_frame();
    // The capture takes no keys; the queue is only kept from filling up.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// write_png without a word: false with the reason in `why`.
static bool write_png_file(const char* path, const unsigned char* rgb, int width, int height, char* why,
                           size_t why_capacity)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::snprintf(why, why_capacity, "cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng's own "Write Error" leaves the reason in errno (a full disk: ENOSPC).
    errno = 0;
    if (!info || setjmp(png_jmpbuf(png))) {
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::snprintf(why, why_capacity, "cannot write %s%s%s", path, error ? ": " : "",
                      error ? std::strerror(error) : "");
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + static_cast<size_t>(y) * row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A full disk shows up only when the buffered bytes go out.
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::snprintf(why, why_capacity, "cannot write %s: %s", path, std::strerror(errno));
    }
    return ok;
}

bool write_png(const char* path, const unsigned char* rgb, int width, int height)
{
    char why[CAPTURE_PATH_CAPACITY + 128];
    if (!write_png_file(path, rgb, width, height, why, sizeof why)) {
        std::fprintf(stderr, "capture: %s\n", why);
        return false;
    }
    return true;
}

// --- PNG frames -----------------------------------------------------------------------

// Creates the folder and its missing parents, like mkdir -p; the folder's path ends in '/'.
static bool make_folder(const char* folder)
{
    char partial[CAPTURE_PATH_CAPACITY];
    std::snprintf(partial, sizeof partial, "%s", folder);
    for (char* c = partial + 1; *c; ++c) {
        if (*c == '/') {
            *c = '\0';
            mkdir(partial, 0777);
            *c = '/';
        }
    }
    struct stat info {};
    const char* problem = nullptr;
    if (stat(folder, &info) != 0 || access(folder, W_OK | X_OK) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISDIR(info.st_mode)) {
        problem = "not a folder";
    }
    if (problem) {
        std::fprintf(stderr, "capture: cannot create folder %s: %s\n", folder, problem);
        return false;
    }
    return true;
}

// Each frame goes to a temporary name first, so that a frame file that exists is whole.
static bool write_numbered_frame(int64_t n)
{
    std::snprintf(frame_path, sizeof frame_path, "%sframe_%06lld.png", capture_path,
                  static_cast<long long>(n));
    std::snprintf(temp_path, sizeof temp_path, "%s.partial", frame_path);
    char why[CAPTURE_PATH_CAPACITY + 128];
    if (!write_png_file(temp_path, capture_pixels, SHOW_WIDTH, SHOW_HEIGHT, why, sizeof why)) {
        note_capture_problem("%s", why);
        std::remove(temp_path);
        return false;
    }
    if (std::rename(temp_path, frame_path) != 0) {
        note_capture_problem("cannot write %s: %s", frame_path, std::strerror(errno));
        std::remove(temp_path);
        return false;
    }
    return true;
}

// --- Video through ffmpeg ---------------------------------------------------------------

// Finds an executable on PATH; its full name goes to `found`.
static bool find_on_path(const char* program, char* found, size_t capacity)
{
    const char* path = std::getenv("PATH");
    if (!path || !*path) {
        return false;
    }
    const char* start = path;
    for (;;) {
        const char* colon = std::strchr(start, ':');
        size_t length = colon ? static_cast<size_t>(colon - start) : std::strlen(start);
        // An empty entry stands for the current folder.
        int written = length == 0 ? std::snprintf(found, capacity, "./%s", program)
                                  : std::snprintf(found, capacity, "%.*s/%s", static_cast<int>(length), start, program);
        struct stat info {};
        if (written > 0 && static_cast<size_t>(written) < capacity && stat(found, &info) == 0 &&
            S_ISREG(info.st_mode) && access(found, X_OK) == 0) {
            return true;
        }
        if (!colon) {
            return false;
        }
        start = colon + 1;
    }
}

// Starts ffmpeg reading raw frames on its standard input and writing temp_path.
// first and end: the range of frames written, for the matching stretch of the music.
static bool start_encoder(int64_t first, int64_t end, bool with_music)
{
    char rate[48];
    char size[32];
    char audio_start[48];
    char audio_length[48];
    std::snprintf(rate, sizeof rate, "%lld/%lld", static_cast<long long>(fixed_step_rate),
                  static_cast<long long>(fixed_step_ticks));
    std::snprintf(size, sizeof size, "%dx%d", SHOW_WIDTH, SHOW_HEIGHT);
    std::snprintf(audio_start, sizeof audio_start, "%.6f", capture_frame_time(first));
    std::snprintf(audio_length, sizeof audio_length, "%.6f",
                  capture_frame_time(end) - capture_frame_time(first));

    // Video: frame n of the pipe is show time first + n frames. Audio: the music file from
    // the same show time, cut to the video's length.
    const char* video_args[] = {
        ffmpeg_path, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", rate,
        "-i", "pipe:0"};
    const char* music_args[] = {"-ss", audio_start, "-t", audio_length, "-i", MUSIC_FILE_NAME,
                                "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"};
    const char* output_args[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                 "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                                 "-f", "mp4", temp_path};
    constexpr int ARG_CAPACITY = 64;
    char* argv[ARG_CAPACITY];
    int argc = 0;
    for (const char* arg : video_args) {
        argv[argc++] = const_cast<char*>(arg);
    }
    if (with_music) {
        for (const char* arg : music_args) {
            argv[argc++] = const_cast<char*>(arg);
        }
    }
    for (const char* arg : output_args) {
        argv[argc++] = const_cast<char*>(arg);
    }
    argv[argc] = nullptr;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        note_capture_problem("cannot make a pipe to ffmpeg: %s", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // ffmpeg's messages name the problem in the report when it fails (capture_failure.h).
    if (open_encoder_messages() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, open_encoder_messages(), 2);
    }
    int failed = posix_spawn(&encoder_pid, ffmpeg_path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (failed != 0) {
        close(fds[1]);
        encoder_pid = -1;
        note_capture_problem("cannot start %s: %s", ffmpeg_path, std::strerror(failed));
        return false;
    }
    encoder_fd = fds[1];
    // send_frame waits on the pipe itself, so that a stop signal is seen while ffmpeg stalls.
    fcntl(encoder_fd, F_SETFL, fcntl(encoder_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

static bool send_frame()
{
    constexpr int STOP_CHECK_INTERVAL = 100;  // milliseconds between looks at a stop signal
    const unsigned char* bytes = capture_pixels;
    size_t left = sizeof capture_pixels;
    while (left > 0) {
        // A stop signal ends a frame that a stalled ffmpeg does not take up.
        if (capture_stop_signal() != 0) {
            return false;
        }
        pollfd pipe_end = {encoder_fd, POLLOUT, 0};
        if (poll(&pipe_end, 1, STOP_CHECK_INTERVAL) <= 0) {
            continue;
        }
        ssize_t sent = write(encoder_fd, bytes, left);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

// Closes ffmpeg's input and waits for it; true when it finished the file. `discard`: the file
// is thrown away, so ffmpeg is killed rather than left to finish it.
static bool finish_encoder(bool discard)
{
    if (encoder_fd >= 0) {
        close(encoder_fd);
        encoder_fd = -1;
    }
    if (encoder_pid < 0) {
        return false;
    }
    if (discard) {
        kill(encoder_pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(encoder_pid, &status, 0) < 0 && errno == EINTR) {
        // A stop signal while ffmpeg finishes the file: it is thrown away, no need to wait.
        if (capture_stop_signal() != 0) {
            kill(encoder_pid, SIGKILL);
        }
    }
    encoder_pid = -1;
    if (!discard) {
        note_encoder_end(status);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- The capture ------------------------------------------------------------------------

// The request, as checked before the long set-up.
static bool capture_video = false;     // a video file; false: PNG frames into a folder
static bool capture_with_music = false;
static int64_t capture_first = 0;      // first frame written
static int64_t capture_end = 0;        // one past the last frame drawn

static double seconds_since(uint64_t start)
{
    return static_cast<double>(SDL_GetPerformanceCounter() - start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// One line, rewritten in place: frames drawn, show time, speed against real time, time left.
static void print_progress(int64_t drawn, int64_t end, double elapsed, bool last)
{
    double show = capture_frame_time(drawn);
    double speed = elapsed > 0.0 ? show / elapsed : 0.0;
    double left = drawn > 0 ? elapsed * static_cast<double>(end - drawn) / static_cast<double>(drawn) : 0.0;
    int left_seconds = static_cast<int>(left + 0.5);
    std::fprintf(stderr, "\rcapture: frame %lld of %lld, show %.2f s, %.2fx real time, %d:%02d left   %s",
                 static_cast<long long>(drawn), static_cast<long long>(end), show, speed,
                 left_seconds / 60, left_seconds % 60, last ? "\n" : "");
    std::fflush(stderr);
}

// Everything that can be checked is checked before the long set-up: the path, the range,
// the encoder and a file or folder that can be written. False after one message.
static bool check_capture_request()
{
    const size_t path_length = std::strlen(capture_path);
    capture_video = capture_path[path_length - 1] != '/';
    // Room for "frame_NNNNNN.png.partial" after a folder, ".partial" after a video.
    if (path_length + 32 >= CAPTURE_PATH_CAPACITY) {
        std::fprintf(stderr, "capture: path too long: %s\n", capture_path);
        return false;
    }
    capture_frame_range(capture_from, capture_to, &capture_first, &capture_end);
    if (capture_first >= capture_end) {
        std::fprintf(stderr, "capture: no frame to write: the show ends at %.6f s\n", SHOW_END_TIME);
        return false;
    }
    if (!capture_video) {
        return make_folder(capture_path);
    }
    if (!find_on_path("ffmpeg", ffmpeg_path, sizeof ffmpeg_path)) {
        std::fprintf(stderr, "capture: ffmpeg not found on PATH; it is needed to write %s\n", capture_path);
        return false;
    }
    struct stat existing {};
    if (stat(capture_path, &existing) == 0 && S_ISDIR(existing.st_mode)) {
        std::fprintf(stderr, "capture: %s is a folder; end it with '/' for PNG frames\n", capture_path);
        return false;
    }
    std::snprintf(temp_path, sizeof temp_path, "%s.partial", capture_path);
    FILE* probe = std::fopen(temp_path, "wb");
    if (!probe) {
        std::fprintf(stderr, "capture: cannot write %s: %s\n", capture_path, std::strerror(errno));
        return false;
    }
    std::fclose(probe);
    capture_with_music = access(MUSIC_FILE_NAME, R_OK) == 0;
    if (!capture_with_music) {
        std::fprintf(stderr, "capture: no %s in this folder; the video has no sound\n", MUSIC_FILE_NAME);
    }
    return true;
}

// Draws every frame from 0 to capture_end, writing those from capture_first on. False when
// a frame could not be written or the capture was interrupted.
static bool capture_frames()
{
    const uint64_t start = SDL_GetPerformanceCounter();
    double next_progress = 0.0;
    for (int64_t n = 0; n < capture_end; ++n) {
        capture_reached = n;
        // Past the show's end the timeline would end the process; the range stops before it.
        if (static_cast<double>(demo_time) > SHOW_END_TIME || capture_stop_signal() != 0) {
            std::fputc('\n', stderr);
            return false;
        }
        const bool written = n >= capture_first;
        draw_capture_frame(written);
        if (written && !(capture_video ? send_frame() : write_numbered_frame(n))) {
            std::fputc('\n', stderr);
            return false;
        }
        double elapsed = seconds_since(start);
        if (elapsed >= next_progress || n + 1 == capture_end) {
            print_progress(n + 1, capture_end, elapsed, n + 1 == capture_end);
            next_progress = elapsed + PROGRESS_INTERVAL;
        }
    }
    capture_reached = capture_end;
    return true;
}

// Ends the encoder, if any (killed when a signal stopped the capture), removes a video's
// temporary file and prints the one line of the failure (capture_failure.h); its status.
static int fail_capture()
{
    if (encoder_pid >= 0) {
        finish_encoder(capture_stop_signal() != 0);
    }
    // ffmpeg's own end, noted just before, says why it stopped taking frames.
    if (capture_video) {
        note_capture_problem("ffmpeg stopped taking frames");
        std::remove(temp_path);
    }
    return report_capture_failure(capture_path, capture_video, capture_first, capture_reached, capture_end);
}

// After the frames: a video gets its encoder finished and its final name; one line says
// what was written. The exit status.
static int finish_capture(bool frames_written)
{
    if (!frames_written) {
        return fail_capture();
    }
    if (capture_video) {
        // A signal during ffmpeg's last work still stops the capture.
        if (!finish_encoder(false) || capture_stop_signal() != 0) {
            return fail_capture();
        }
        if (std::rename(temp_path, capture_path) != 0) {
            note_capture_problem("cannot write %s: %s", capture_path, std::strerror(errno));
            return fail_capture();
        }
    }
    std::fprintf(stderr, "capture: wrote %lld frames at %lld/%lld per second, show time %.3f to %.3f s, to %s\n",
                 static_cast<long long>(capture_end - capture_first), static_cast<long long>(fixed_step_rate),
                 static_cast<long long>(fixed_step_ticks), capture_frame_time(capture_first),
                 capture_frame_time(capture_end - 1), capture_path);
    return 0;
}

int run_capture()
{
    if (fixed_step_rate <= 0) {
        fixed_step_rate = CAPTURE_DEFAULT_FPS;
        fixed_step_ticks = 1;
    }
    if (!check_capture_request()) {
        return CAPTURE_FAILURE_STATUS;
    }

    // A broken pipe is reported by write, not by a signal; an interrupt ends the capture at
    // the next frame boundary.
    std::signal(SIGPIPE, SIG_IGN);
    catch_capture_signals();

    if (!open_capture_window()) {
        note_capture_problem("the off-screen window could not be opened");
        return fail_capture();
    }
    if (capture_video && !start_encoder(capture_first, capture_end, capture_with_music)) {
        return fail_capture();
    }
    return finish_capture(capture_frames());
}
