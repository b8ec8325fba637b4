// Headless capture: the main loop's frames at the fixed step, drawn from time 0 in an
// off-screen window of the capture's size, read back and written out (capture_output.cpp)
// as a video or as numbered PNG files, with the progress on stderr (capture_progress.cpp).
#include "capture/capture.h"
#include "capture/capture_failure.h"
#include "capture/capture_output.h"
#include "capture/capture_progress.h"
#include "capture/capture_system.h"
#include "core/clock.h"
#include "desktop/content_folder_system.h"
#include "desktop/watch.h"
#include "desktop/window.h"
#include "desktop/monotonic.h"
#include "desktop/process_signals.h"
#include "platform/exit_status.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/show_files.h"
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char* capture_path = nullptr;
double capture_to = -1.0;
bool capture_overwrite = false;

unsigned char* capture_pixels = nullptr;
int capture_width = 0;
int capture_height = 0;

// The request, as checked before the long set-up.
static VideoContainer capture_container = VideoContainer::none;  // none: PNG frames
static bool capture_with_music = false;
static int64_t capture_first = 0;      // first frame written
static int64_t capture_end = 0;        // one past the last frame drawn
static int64_t next_frame_out = 0;     // the frame the next read-back taken holds
static int64_t frame_drawing = 0;      // the frame being drawn
static char temp_path[CAPTURE_PATH_CAPACITY + 16];  // the video while it is being written
static char ffmpeg_path[CAPTURE_PATH_CAPACITY];     // the encoder found on PATH

bool open_capture_window()
{
    // No display and no sound card are needed: the picture is read back and the music is
    // muxed from its file.
    prepare_capture_window();
    if (!open_window(window_title, window_width, window_height, 32, false)) {
        return false;
    }
    SDL_GL_GetDrawableSize(main_window, &capture_width, &capture_height);
    GLint viewport_limit[2] = {};
    GLint renderbuffer_limit = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_limit);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer_limit);
    const int width_limit = viewport_limit[0] < renderbuffer_limit ? viewport_limit[0] : renderbuffer_limit;
    const int height_limit = viewport_limit[1] < renderbuffer_limit ? viewport_limit[1] : renderbuffer_limit;
    if (window_width > width_limit || window_height > height_limit) {
        std::fprintf(stderr, "capture: %dx%d is larger than this GL driver draws (at most %dx%d)\n",
                     window_width, window_height, width_limit, height_limit);
        return false;
    }
    if (capture_width != window_width || capture_height != window_height) {
        std::fprintf(stderr, "capture: asked for %dx%d, the driver gave %dx%d\n", window_width,
                     window_height, capture_width, capture_height);
        return false;
    }
    std::free(capture_pixels);
    capture_pixels = static_cast<unsigned char*>(
        std::malloc(static_cast<size_t>(capture_width) * capture_height * 3));
    if (!capture_pixels) {
        std::fprintf(stderr, "capture: no memory for %dx%d frames\n", capture_width, capture_height);
        return false;
    }
    if (!start_frame_reads(capture_width, capture_height)) {
        return false;
    }
    fixed_step_frames = 0;
    demo_time = 0.0f;
    start_demo_clock();
    return true;
}

void draw_capture_frame(bool read_back)
{
    begin_frame_draw();
    draw_frame();
    // Read as it is shown, and before the swap: a double-buffered window's back buffer is
    // gone after it.
    if (read_back) {
        finish_picture();
        queue_frame_read();
    }
    end_frame_draw();
    end_frame();
    // The capture takes no keys; the queue is only kept from filling up.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

void take_capture_frame()
{
    take_frame(capture_pixels);
}

// --- PNG frames ---------------------------------------------------------------------------

// Creates the folder and its missing parents, like mkdir -p; the folder's path ends in '/'.
// When it cannot be had, the cause named is the system's answer to the first mkdir that
// failed (a folder the user may not write: "Permission denied"), not what follows from it.
static bool make_folder(const char* folder)
{
    char partial[CAPTURE_PATH_CAPACITY];
    std::snprintf(partial, sizeof partial, "%s", folder);
    int first_failure = 0;
    for (char* c = partial + 1; *c; ++c) {
        if (is_path_separator(*c)) {
            const char separator = *c;
            *c = '\0';
            const int error = make_one_folder(partial);
            if (error != 0 && error != EEXIST && first_failure == 0) {
                first_failure = error;
            }
            *c = separator;
        }
    }
    struct stat info {};
    const char* problem = nullptr;
    if (stat(folder, &info) != 0 || access(folder, W_OK | X_OK) != 0) {
        problem = std::strerror(first_failure != 0 ? first_failure : errno);
    } else if (!S_ISDIR(info.st_mode)) {
        problem = "not a folder";
    }
    if (problem) {
        std::fprintf(stderr, "capture: cannot create folder %s: %s\n", folder, problem);
        return false;
    }
    return true;
}

// True when no frame file of the capture's range is in the folder yet; otherwise the first
// one found is named.
static bool frames_absent(const char* folder)
{
    char path[CAPTURE_PATH_CAPACITY + 32];
    for (int64_t n = capture_first; n < capture_end; ++n) {
        std::snprintf(path, sizeof path, "%sframe_%06lld.png", folder, static_cast<long long>(n));
        if (access(path, F_OK) == 0) {
            std::fprintf(stderr, "capture: %s exists; --overwrite replaces the frames\n", path);
            return false;
        }
    }
    return true;
}

// --- The capture ------------------------------------------------------------------------

// A video's path: a known container, an even size (4:2:0 halves both), ffmpeg at hand, no
// file in the way unless it may be replaced, and a place that can be written.
static bool check_video_request()
{
    capture_container = container_for(capture_path);
    if (capture_container == VideoContainer::none) {
        std::fprintf(stderr, "capture: cannot tell the kind of video from %s; end it in .mp4, .mov, "
                             ".mkv or .webm, or in '/' for PNG frames\n", capture_path);
        return false;
    }
    if (window_width % 2 != 0 || window_height % 2 != 0) {
        std::fprintf(stderr, "capture: a video needs an even width and height, not %dx%d (PNG frames "
                             "take any size)\n", window_width, window_height);
        return false;
    }
    if (!find_encoder(ffmpeg_path, sizeof ffmpeg_path)) {
        std::fprintf(stderr, "capture: ffmpeg not found on PATH; it is needed to write %s\n", capture_path);
        return false;
    }
    struct stat existing {};
    if (stat(capture_path, &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            std::fprintf(stderr, "capture: %s is a folder; end it with '/' for PNG frames\n", capture_path);
            return false;
        }
        if (!capture_overwrite) {
            std::fprintf(stderr, "capture: %s exists; --overwrite replaces it\n", capture_path);
            return false;
        }
    }
    // The video's own temporary file, made now so that a place that cannot be written is
    // known before the long set-up; ffmpeg writes it over.
    const int probe = make_partial_file(capture_path, temp_path, sizeof temp_path);
    if (probe < 0) {
        std::fprintf(stderr, "capture: cannot write %s: %s\n", capture_path, std::strerror(errno));
        return false;
    }
    close(probe);
    capture_with_music = access(MUSIC_FILE_NAME, R_OK) == 0;
    if (!capture_with_music) {
        std::fprintf(stderr, "capture: no %s in this folder; the video has no sound\n", MUSIC_FILE_NAME);
    }
    return true;
}

// Everything that can be checked is checked before the long set-up. False after one message,
// with no file left behind.
static bool check_capture_request()
{
    const size_t path_length = std::strlen(capture_path);
    // Room for "frame_NNNNNN.png.XXXXXX.partial" after a folder, ".XXXXXX.partial" after a video.
    if (path_length + 48 >= CAPTURE_PATH_CAPACITY) {
        std::fprintf(stderr, "capture: path too long: %s\n", capture_path);
        return false;
    }
    capture_frame_range(start_moment, capture_to, &capture_first, &capture_end);
    if (capture_first >= capture_end) {
        std::fprintf(stderr, "capture: no frame to write: the show ends at %.6f s\n", SHOW_END_TIME);
        return false;
    }
    if (!is_path_separator(capture_path[path_length - 1])) {
        return check_video_request();
    }
    capture_container = VideoContainer::none;
    return make_folder(capture_path) && (capture_overwrite || frames_absent(capture_path));
}

// Hands the oldest frame read back over to the writer; false once the writer has failed.
static bool hand_over_oldest_frame()
{
    unsigned char* rgb = next_frame_to_write();
    if (!rgb) {
        return false;
    }
    take_frame(rgb);
    write_frame(next_frame_out++);
    return true;
}

// Runs every frame from 0 to capture_end, writing those from capture_first on; the frames
// before capture_first run unseen (core/sequencer/fast_forward.h), which leaves the show's state as
// drawing them would. Each frame's read-back is taken one frame later, while the next one is
// being drawn. False when the writer failed or the capture was interrupted.
static bool capture_frames()
{
    start_progress(capture_first, capture_end, int64_t{capture_width} * capture_height);
    next_frame_out = capture_first;
    double before = monotonic_seconds();
    if (capture_first > 0) {
        begin_unseen_frames();
        skim_unseen_frames(true);
    }
    for (int64_t n = 0; n < capture_end; ++n) {
        frame_drawing = n;
        // Past the show's end the timeline would end the process; the range stops before it.
        if (static_cast<double>(demo_time) > SHOW_END_TIME || capture_stop_signal() != 0) {
            return false;
        }
        if (n < capture_first) {
            draw_frame();
            advance_demo_clock();
        } else {
            if (n == capture_first && n > 0) {
                end_unseen_frames();
            }
            draw_capture_frame(true);
        }
        if (frames_in_flight() > 1 && !hand_over_oldest_frame()) {
            return false;
        }
        const double after = monotonic_seconds();
        count_frame(n, after - before);
        before = after;
        print_progress(n);
    }
    while (frames_in_flight() > 0) {
        if (!hand_over_oldest_frame()) {
            return false;
        }
    }
    frame_drawing = capture_end;
    return true;
}

// "1 frame", "2 frames".
static const char* frames_word(int64_t count)
{
    return count == 1 ? "frame" : "frames";
}

// Removes the video's temporary file; one that cannot be removed is named in `left` for the
// line that follows.
static void give_up_video_file(char* left, size_t capacity)
{
    const int error = remove_partial_file(temp_path);
    if (error != 0) {
        std::snprintf(left, capacity, "%s (cannot remove it: %s)", temp_path, std::strerror(error));
    }
}

// A capture that could not finish: the encoder ended (killed when a signal stopped the
// capture), a video's temporary file removed, and the one line of the failure
// (capture_failure.h), naming any temporary file that could not be removed. Its exit status.
static int fail_capture()
{
    const bool video = capture_container != VideoContainer::none;
    char left[CAPTURE_PATH_CAPACITY + 256] = "";
    if (video) {
        // ffmpeg's own end, noted first, says why it stopped taking frames.
        finish_encoder(capture_stop_signal() != 0);
        give_up_video_file(left, sizeof left);
    } else {
        std::snprintf(left, sizeof left, "%s", frame_writer_left_behind());
    }
    if (frame_writer_problem()[0] != '\0') {
        note_capture_problem("%s", frame_writer_problem());
    }
    // Frames are written in order from the first: the frame reached is the first not written.
    const int64_t reached = frame_drawing < capture_first ? frame_drawing : capture_first + frames_written();
    return report_capture_failure(capture_path, video, capture_first, reached, capture_end, left);
}

// A finished video given its final name: never over a file that appeared while the capture
// ran (another capture of the same name finished first) unless --overwrite. The exit status:
// 0 when the video is under its name, else after one line. The video is whole by then, so
// it stays under its temporary name, which the line gives, rather than being thrown away.
static int publish_video()
{
    const int error = publish_file(temp_path, capture_path, capture_overwrite);
    if (error == EEXIST) {
        const int64_t count = capture_end - capture_first;
        std::fprintf(stderr, "capture: %s appeared while this capture ran and is left as it is; this "
                     "capture's video (%lld %s) is %s (--overwrite replaces the file)\n", capture_path,
                     static_cast<long long>(count), frames_word(count), temp_path);
        return CAPTURE_FAILURE_STATUS;
    }
    if (error != 0) {
        note_capture_problem("cannot write %s: %s", capture_path, std::strerror(error));
        char left[CAPTURE_PATH_CAPACITY + 64];
        std::snprintf(left, sizeof left, "%s, which holds the whole video", temp_path);
        return report_capture_failure(capture_path, true, capture_first, capture_end, capture_end, left);
    }
    return 0;
}

// After the frames: the writer ended, a finished video gets its encoder finished and its final
// name, and one line says what was written or why nothing was finished. The exit status.
static int finish_capture(bool frames_drawn)
{
    const bool written = stop_frame_writer(!frames_drawn) && frames_drawn;
    end_progress_line();
    if (!written) {
        return fail_capture();
    }
    if (capture_container != VideoContainer::none) {
        // A signal during ffmpeg's last work still stops the capture.
        if (!finish_encoder(false) || capture_stop_signal() != 0) {
            return fail_capture();
        }
        const int status = publish_video();
        if (status != 0) {
            return status;
        }
    }
    const int64_t count = capture_end - capture_first;
    std::fprintf(stderr, "capture: wrote %lld %s of %dx%d at %lld/%lld per second, show time %.3f to %.3f s, to %s\n",
                 static_cast<long long>(count), frames_word(count), capture_width, capture_height,
                 static_cast<long long>(fixed_step_rate), static_cast<long long>(fixed_step_ticks),
                 capture_frame_time(capture_first), capture_frame_time(capture_end - 1), capture_path);
    return 0;
}

// The set-up after the checks: the window, the encoder and the writer. False after one line,
// with the video's temporary file removed.
static bool start_capture()
{
    const bool video = capture_container != VideoContainer::none;
    bool ok = open_capture_window();
    ok = ok && (!video || start_encoder(ffmpeg_path, temp_path, capture_container, capture_width,
                                        capture_height, capture_frame_time(capture_first),
                                        capture_frame_time(capture_end) - capture_frame_time(capture_first),
                                        capture_with_music));
    ok = ok && start_frame_writer(capture_width, capture_height, video, capture_path, capture_overwrite);
    if (!ok && video) {
        finish_encoder(true);
        remove_partial_file(temp_path);
    }
    return ok;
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
    ignore_broken_pipes();
    catch_capture_signals();

    if (!start_capture()) {
        return CAPTURE_FAILURE_STATUS;
    }
    return finish_capture(capture_frames());
}
