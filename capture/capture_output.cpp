// A capture's frames on their way out: pixel buffer objects read one frame late, a writer
// thread that sends each frame to ffmpeg's pipe or into a PNG file, and ffmpeg itself.
#define GL_GLEXT_PROTOTYPES 1
#include "capture/capture_output.h"
#include "capture/capture.h"
#include "capture/capture_failure.h"
#include "capture/capture_system.h"
#include "core/clock.h"
#include "core/sequencer/show_files.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>
#include <pthread.h>
#include <strings.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

VideoContainer container_for(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/')) {
        return VideoContainer::none;
    }
    const struct {
        const char* extension;
        VideoContainer container;
    } known[] = {{".mp4", VideoContainer::mp4}, {".mov", VideoContainer::mov},
                 {".mkv", VideoContainer::mkv}, {".webm", VideoContainer::webm}};
    for (const auto& k : known) {
        if (strcasecmp(dot, k.extension) == 0) {
            return k.container;
        }
    }
    return VideoContainer::none;
}

// --- Reading frames back ------------------------------------------------------------------

// llvmpipe draws a frame on its own threads after the commands are given, and a read-back
// waits until it is done. Two frame buffers of the capture's size take turns: frame n is
// drawn into one while frame n - 1 is read from the other, so the drawing of one frame goes
// on while the next frame's commands are given and the last one is copied out. Every frame
// of the show clears before it draws, so a frame never needs the pixels of the one before.
// With multisampling the window's own buffer is drawn into and read at once instead (a
// multisampled frame buffer cannot be copied into the blur's texture).
constexpr int TARGET_COUNT = 2;

static GLuint targets[TARGET_COUNT];             // frame buffer objects
static GLuint target_storage[TARGET_COUNT * 2];  // colour and depth of each
static bool use_targets = false;
static int read_width = 0;        // pixels
static int read_height = 0;
static int next_target = 0;       // the target the next frame is drawn into

// Frames drawn for reading and not yet taken, oldest first: the target each was drawn into,
// or, drawn into the window, the frame as read at once (bottom row first).
struct FrameInFlight {
    int target;
    unsigned char* rows;
};
static FrameInFlight in_flight[TARGET_COUNT];
static int in_flight_first = 0;
static int in_flight_count = 0;

static bool make_targets(int width, int height)
{
    glGenFramebuffers(TARGET_COUNT, targets);
    glGenRenderbuffers(TARGET_COUNT * 2, target_storage);
    bool complete = true;
    for (int i = 0; i < TARGET_COUNT; ++i) {
        // The window's kind of frame buffer: 8 bits a colour and a 16-bit depth buffer.
        glBindRenderbuffer(GL_RENDERBUFFER, target_storage[2 * i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, target_storage[2 * i + 1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, targets[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_storage[2 * i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_storage[2 * i + 1]);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && glGetError() == GL_NO_ERROR;
}

bool start_frame_reads(int width, int height)
{
    read_width = width;
    read_height = height;
    next_target = 0;
    in_flight_first = 0;
    in_flight_count = 0;
    for (FrameInFlight& frame : in_flight) {
        std::free(frame.rows);
        frame.rows = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 3));
        if (!frame.rows) {
            std::fprintf(stderr, "capture: no memory for %dx%d frames\n", width, height);
            return false;
        }
    }
    // Rows of width * 3 bytes, packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    use_targets = samples == 0 && make_targets(width, height);
    return true;
}

void begin_frame_draw()
{
    if (use_targets) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets[next_target]);
    }
}

void queue_frame_read()
{
    FrameInFlight& frame = in_flight[(in_flight_first + in_flight_count) % TARGET_COUNT];
    ++in_flight_count;
    if (use_targets) {
        // Drawn on the driver's threads while the next frame's commands are given.
        frame.target = next_target;
        glFlush();
    } else {
        frame.target = -1;
        glReadPixels(0, 0, read_width, read_height, GL_RGB, GL_UNSIGNED_BYTE, frame.rows);
    }
}

void end_frame_draw()
{
    next_target = (next_target + 1) % TARGET_COUNT;
}

int frames_in_flight()
{
    return in_flight_count;
}

void take_frame(unsigned char* rgb)
{
    FrameInFlight& frame = in_flight[in_flight_first];
    in_flight_first = (in_flight_first + 1) % TARGET_COUNT;
    --in_flight_count;
    if (frame.target >= 0) {
        GLint drawn_into = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn_into);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets[frame.target]);
        glReadPixels(0, 0, read_width, read_height, GL_RGB, GL_UNSIGNED_BYTE, frame.rows);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn_into));
    }
    // GL rows run bottom-up; pictures and video run top-down.
    const size_t row = static_cast<size_t>(read_width) * 3;
    for (int y = 0; y < read_height; ++y) {
        std::memcpy(rgb + static_cast<size_t>(y) * row, frame.rows + static_cast<size_t>(read_height - 1 - y) * row, row);
    }
}

// --- Writing frames out -------------------------------------------------------------------

// Frames handed to the writer and not yet written: a ring of buffers made before the first
// frame, so nothing is allocated while the show runs.
constexpr int WRITE_SLOT_COUNT = 3;
constexpr int PROBLEM_CAPACITY = CAPTURE_PATH_CAPACITY + 256;

struct WriteSlot {
    unsigned char* rgb;
    int64_t frame;
};

static WriteSlot write_slots[WRITE_SLOT_COUNT];
static int write_width = 0;
static int write_height = 0;
static bool write_to_encoder = false;      // ffmpeg's pipe, or else PNG files
static const char* write_folder = nullptr; // PNG files go here, path ending in '/'
static bool replace_frames = false;        // a frame file that exists may be replaced
static pthread_t writer;
static bool writer_running = false;

// Shared with the writer thread, under write_lock.
static pthread_mutex_t write_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t write_changed = PTHREAD_COND_INITIALIZER;
static int slots_full = 0;           // handed over, not yet written
static int next_fill = 0;            // slot the main thread fills next
static bool no_more_frames = false;  // the main thread is done handing over
static bool abandon_frames = false;  // ... and what is left need not be written
static bool write_failed = false;
static int64_t written_count = 0;
static char write_problem[PROBLEM_CAPACITY];
static char write_left_behind[PROBLEM_CAPACITY];  // a frame's temporary file not removed

constexpr int PNG_COMPRESSION_LEVEL = 3;  // zlib level: most of the size gain, little time

// libpng's complaints become the one line of the caller (the reason is in errno), not lines
// of their own.
static void on_png_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void on_png_warning(png_structp, png_const_charp)
{
}

// Writes one RGB image as PNG into an open file; false on a write error (errno says why).
static bool encode_png(FILE* file, const unsigned char* rgb, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng's own "Write Error" leaves the reason in errno (a full disk: ENOSPC).
    errno = 0;
    if (!info || setjmp(png_jmpbuf(png))) {
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        errno = error;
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
    return true;
}

// Writes the PNG into `file`, which it closes; false with one line in `problem` naming `path`.
static bool save_png_to(FILE* file, const char* path, const unsigned char* rgb, int width, int height,
                        char* problem, size_t problem_size)
{
    bool ok = encode_png(file, rgb, width, height);
    // A full disk shows up only when the buffered bytes go out.
    ok = ok && std::fflush(file) == 0 && !std::ferror(file);
    const int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        const int reason = error != 0 ? error : errno;
        std::snprintf(problem, problem_size, "cannot write %s%s%s", path, reason ? ": " : "",
                      reason ? std::strerror(reason) : "");
    }
    return ok;
}

// write_png without printing: false with one line in `problem`.
static bool save_png(const char* path, const unsigned char* rgb, int width, int height,
                     char* problem, size_t problem_size)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::snprintf(problem, problem_size, "cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    return save_png_to(file, path, rgb, width, height, problem, problem_size);
}

bool write_png(const char* path, const unsigned char* rgb, int width, int height)
{
    char problem[PROBLEM_CAPACITY];
    errno = 0;
    if (!save_png(path, rgb, width, height, problem, sizeof problem)) {
        std::fprintf(stderr, "capture: %s\n", problem);
        return false;
    }
    return true;
}

// Removes a frame's temporary file given up; one that stays is named for the report.
static void give_up_frame_file(const char* temp)
{
    const int error = remove_partial_file(temp);
    if (error != 0) {
        std::snprintf(write_left_behind, sizeof write_left_behind, "%s (cannot remove it: %s)", temp,
                      std::strerror(error));
    }
}

// Each frame goes to a temporary name of its own first, so that a frame file that exists is
// whole, and two captures into one folder never write into the same file.
static bool write_numbered_frame(const WriteSlot& slot, char* problem, size_t problem_size)
{
    static char frame_path[CAPTURE_PATH_CAPACITY + 32];
    static char temp_path[CAPTURE_PATH_CAPACITY + 48];
    std::snprintf(frame_path, sizeof frame_path, "%sframe_%06lld.png", write_folder,
                  static_cast<long long>(slot.frame));
    const int fd = make_partial_file(frame_path, temp_path, sizeof temp_path);
    if (fd < 0) {
        std::snprintf(problem, problem_size, "cannot write %s: %s", frame_path, std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        std::snprintf(problem, problem_size, "cannot write %s: %s", frame_path, std::strerror(errno));
        close(fd);
        give_up_frame_file(temp_path);
        return false;
    }
    errno = 0;
    if (!save_png_to(file, frame_path, slot.rgb, write_width, write_height, problem, problem_size)) {
        give_up_frame_file(temp_path);
        return false;
    }
    const int error = publish_file(temp_path, frame_path, replace_frames);
    if (error == EEXIST) {
        std::snprintf(problem, problem_size, "%s appeared while this capture ran (another capture into "
                      "the same folder?); --overwrite replaces frames", frame_path);
    } else if (error != 0) {
        std::snprintf(problem, problem_size, "cannot write %s: %s", frame_path, std::strerror(error));
    }
    if (error != 0) {
        give_up_frame_file(temp_path);
        return false;
    }
    return true;
}

static bool send_frame(const WriteSlot& slot, char* problem, size_t problem_size)
{
    return send_to_encoder(slot.rgb, static_cast<size_t>(write_width) * write_height * 3, problem, problem_size);
}

static void* run_writer(void*)
{
    char problem[PROBLEM_CAPACITY];
    int next_write = 0;
    for (;;) {
        pthread_mutex_lock(&write_lock);
        while (slots_full == 0 && !no_more_frames) {
            pthread_cond_wait(&write_changed, &write_lock);
        }
        const bool done = slots_full == 0 || abandon_frames;
        pthread_mutex_unlock(&write_lock);
        if (done) {
            return nullptr;
        }
        const WriteSlot& slot = write_slots[next_write];
        problem[0] = '\0';
        const bool ok = write_to_encoder ? send_frame(slot, problem, sizeof problem)
                                      : write_numbered_frame(slot, problem, sizeof problem);
        pthread_mutex_lock(&write_lock);
        if (ok) {
            ++written_count;
            --slots_full;
            next_write = (next_write + 1) % WRITE_SLOT_COUNT;
        } else {
            write_failed = true;
            std::snprintf(write_problem, sizeof write_problem, "%s", problem);
        }
        pthread_cond_broadcast(&write_changed);
        pthread_mutex_unlock(&write_lock);
        if (!ok) {
            return nullptr;
        }
    }
}

bool start_frame_writer(int width, int height, bool to_encoder, const char* folder, bool replace)
{
    write_width = width;
    write_height = height;
    write_to_encoder = to_encoder;
    write_folder = folder;
    replace_frames = replace;
    slots_full = 0;
    next_fill = 0;
    no_more_frames = false;
    abandon_frames = false;
    write_failed = false;
    written_count = 0;
    write_problem[0] = '\0';
    write_left_behind[0] = '\0';
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    for (WriteSlot& slot : write_slots) {
        std::free(slot.rgb);
        slot.rgb = static_cast<unsigned char*>(std::malloc(bytes));
        if (!slot.rgb) {
            std::fprintf(stderr, "capture: no memory for %dx%d frames\n", width, height);
            return false;
        }
    }
    // Signals are the main thread's: it stops the capture at a frame boundary.
    const int failed = start_writer_thread(&writer, run_writer);
    if (failed != 0) {
        std::fprintf(stderr, "capture: cannot start the frame writer: %s\n", std::strerror(failed));
        return false;
    }
    writer_running = true;
    return true;
}

unsigned char* next_frame_to_write()
{
    pthread_mutex_lock(&write_lock);
    while (slots_full == WRITE_SLOT_COUNT && !write_failed) {
        pthread_cond_wait(&write_changed, &write_lock);
    }
    const bool failed = write_failed;
    pthread_mutex_unlock(&write_lock);
    return failed ? nullptr : write_slots[next_fill].rgb;
}

void write_frame(int64_t n)
{
    pthread_mutex_lock(&write_lock);
    write_slots[next_fill].frame = n;
    next_fill = (next_fill + 1) % WRITE_SLOT_COUNT;
    ++slots_full;
    pthread_cond_broadcast(&write_changed);
    pthread_mutex_unlock(&write_lock);
}

bool stop_frame_writer(bool abandon)
{
    if (!writer_running) {
        return false;
    }
    pthread_mutex_lock(&write_lock);
    no_more_frames = true;
    abandon_frames = abandon;
    pthread_cond_broadcast(&write_changed);
    pthread_mutex_unlock(&write_lock);
    pthread_join(writer, nullptr);
    writer_running = false;
    return !write_failed && slots_full == 0;
}

int64_t frames_written()
{
    pthread_mutex_lock(&write_lock);
    const int64_t count = written_count;
    pthread_mutex_unlock(&write_lock);
    return count;
}

const char* frame_writer_problem()
{
    return write_problem;
}

const char* frame_writer_left_behind()
{
    return write_left_behind;
}

// --- ffmpeg -------------------------------------------------------------------------------

// The codecs and muxer of each container: H.264 with AAC where players expect it, VP9 with
// Opus in WebM. The picture goes out as 4:2:0, which every player takes. The encoders' fastest
// settings keep up with the drawing on two cores; at the same quality (x264's CRF 18 measured
// 42.4 dB PSNR against the frames drawn, slower presets 41.7) the files are about twice as
// large as slower settings would make them.
static const char* const H264_VIDEO[] = {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                                         "-pix_fmt", "yuv420p", nullptr};
static const char* const VP9_VIDEO[] = {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline",
                                        "realtime", "-cpu-used", "8", "-row-mt", "1", "-pix_fmt",
                                        "yuv420p", nullptr};
static const char* const AAC_AUDIO[] = {"-c:a", "aac", "-b:a", "192k", nullptr};
static const char* const OPUS_AUDIO[] = {"-c:a", "libopus", "-b:a", "160k", nullptr};
static const char* const MP4_MUXER[] = {"-movflags", "+faststart", "-f", "mp4", nullptr};
static const char* const MOV_MUXER[] = {"-movflags", "+faststart", "-f", "mov", nullptr};
static const char* const MKV_MUXER[] = {"-f", "matroska", nullptr};
static const char* const WEBM_MUXER[] = {"-f", "webm", nullptr};

constexpr int ENCODER_ARG_CAPACITY = 80;

static void add_arguments(const char** argv, int* argc, const char* const* list)
{
    for (; *list; ++list) {
        argv[(*argc)++] = *list;
    }
}

bool start_encoder(const char* ffmpeg, const char* output, VideoContainer container, int width,
                   int height, double music_from, double music_length, bool with_music)
{
    char rate[48];
    char size[32];
    char audio_start[48];
    char audio_length[48];
    std::snprintf(rate, sizeof rate, "%lld/%lld", static_cast<long long>(fixed_step_rate),
                  static_cast<long long>(fixed_step_ticks));
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(audio_start, sizeof audio_start, "%.6f", music_from);
    std::snprintf(audio_length, sizeof audio_length, "%.6f", music_length);

    // Video: frame n of the pipe is the first frame written plus n. Audio: the music file
    // from the same show time, cut to the video's length.
    const char* const video_input[] = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin",
                                       "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                                       size, "-framerate", rate, "-i", "pipe:0", nullptr};
    const char* const music_input[] = {"-ss", audio_start, "-t", audio_length, "-i", MUSIC_FILE_NAME,
                                       "-map", "0:v", "-map", "1:a", nullptr};
    const bool webm = container == VideoContainer::webm;
    const char* argv[ENCODER_ARG_CAPACITY];
    int argc = 0;
    add_arguments(argv, &argc, video_input);
    if (with_music) {
        add_arguments(argv, &argc, music_input);
        add_arguments(argv, &argc, webm ? OPUS_AUDIO : AAC_AUDIO);
    }
    add_arguments(argv, &argc, webm ? VP9_VIDEO : H264_VIDEO);
    add_arguments(argv, &argc,
                  container == VideoContainer::webm  ? WEBM_MUXER
                  : container == VideoContainer::mkv ? MKV_MUXER
                  : container == VideoContainer::mov ? MOV_MUXER
                                                     : MP4_MUXER);
    argv[argc++] = output;
    argv[argc] = nullptr;

    return spawn_encoder(ffmpeg, argv);
}

bool finish_encoder(bool discard)
{
    close_encoder_input();
    EncoderEnd end {};
    if (!wait_for_encoder(discard, &end)) {
        return false;
    }
    if (!discard) {
        note_encoder_end(end);
    }
    return end.signal_number == 0 && end.exit_status == 0;
}
