// The capture on a POSIX system: SDL's off-screen driver, signals, temporary files that no
// other capture shares and that never replace a file silently (renameat2), and ffmpeg
// started with posix_spawn on a pipe, its messages in a memory file.
#include "capture/capture_system.h"
#include "capture/capture_failure.h"
#include "capture/capture_output.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

void prepare_capture_window()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

int terminal_width(int fd)
{
    winsize size {};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int make_one_folder(const char* path)
{
    return mkdir(path, 0777) == 0 ? 0 : errno;
}

int start_writer_thread(pthread_t* thread, void* (*run)(void*))
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const int failed = pthread_create(thread, nullptr, run, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return failed;
}

// --- Stop signals ---------------------------------------------------------------------------

static volatile sig_atomic_t stop_signal = 0;

static void on_stop_signal(int signal_number)
{
    stop_signal = signal_number;
}

void catch_capture_signals()
{
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
}

int capture_stop_signal()
{
    return stop_signal;
}

const char* stop_signal_name(int signal_number)
{
    return signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : signal_number == SIGHUP ? "SIGHUP" : "a signal";
}

const char* signal_description(int signal_number)
{
    return strsignal(signal_number);
}

// --- Temporary files and final names -----------------------------------------------------

constexpr int PARTIAL_NAME_TRIES = 100;  // names tried before giving up on a crowded folder

int make_partial_file(const char* final_path, char* temp, size_t capacity)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < PARTIAL_NAME_TRIES; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
            // No entropy yet (early boot): the process, the time and the attempt differ
            // enough, and O_EXCL catches a clash anyway.
            timespec now {};
            clock_gettime(CLOCK_REALTIME, &now);
            uint64_t mix = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                           static_cast<uint64_t>(attempt);
            for (unsigned char& r : random) {
                mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
                r = static_cast<unsigned char>(mix >> 56);
            }
        }
        char name[7];
        for (int i = 0; i < 6; ++i) {
            name[i] = letters[random[i] % (sizeof letters - 1)];
        }
        name[6] = '\0';
        const int length = std::snprintf(temp, capacity, "%s.%s.partial", final_path, name);
        if (length < 0 || static_cast<size_t>(length) >= capacity) {
            errno = ENAMETOOLONG;
            return -1;
        }
        // O_EXCL: a name another capture took is never shared.
        const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

int publish_file(const char* temp, const char* final_path, bool replace)
{
    if (replace) {
        return std::rename(temp, final_path) == 0 ? 0 : errno;
    }
    // The check at the start is long past: another capture may have finished the same name
    // meanwhile, and the kernel alone can refuse to replace it.
    if (renameat2(AT_FDCWD, temp, AT_FDCWD, final_path, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a hard link is made only where nothing is.
    if (link(temp, final_path) == 0) {
        unlink(temp);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP) {
        return errno;
    }
    // Nor hard links (FAT): the narrowest window there is.
    if (access(final_path, F_OK) == 0) {
        return EEXIST;
    }
    return std::rename(temp, final_path) == 0 ? 0 : errno;
}

int remove_partial_file(const char* temp)
{
    return unlink(temp) == 0 || errno == ENOENT ? 0 : errno;
}

// --- ffmpeg -------------------------------------------------------------------------------

static pid_t encoder_pid = -1;     // ffmpeg; -1 when not running
static int encoder_pipe = -1;      // write end of ffmpeg's standard input
static int encoder_messages = -1;  // memory file holding ffmpeg's standard error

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

bool find_encoder(char* found, size_t capacity)
{
    return find_on_path("ffmpeg", found, capacity);
}

int open_encoder_messages()
{
    if (encoder_messages < 0) {
        encoder_messages = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    }
    return encoder_messages;
}

size_t read_encoder_messages(char* tail, size_t capacity)
{
    tail[0] = '\0';
    if (encoder_messages < 0 || capacity < 2) {
        return 0;
    }
    const off_t size = lseek(encoder_messages, 0, SEEK_END);
    const off_t wanted = static_cast<off_t>(capacity - 1);
    const off_t from = size > wanted ? size - wanted : 0;
    const ssize_t got = size > 0 ? pread(encoder_messages, tail, static_cast<size_t>(wanted), from) : 0;
    const size_t length = got > 0 ? static_cast<size_t>(got) : 0;
    tail[length] = '\0';
    return length;
}

bool spawn_encoder(const char* program, const char* const* argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "capture: cannot make a pipe to ffmpeg: %s\n", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // ffmpeg's messages name the problem in the report when it fails (capture_failure.h).
    if (open_encoder_messages() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, open_encoder_messages(), 2);
    }
    int failed = posix_spawn(&encoder_pid, program, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (failed != 0) {
        close(fds[1]);
        encoder_pid = -1;
        std::fprintf(stderr, "capture: cannot start %s: %s\n", program, std::strerror(failed));
        return false;
    }
    encoder_pipe = fds[1];
    // The writer waits on the pipe itself, so that a stop signal is seen while ffmpeg stalls.
    fcntl(encoder_pipe, F_SETFL, fcntl(encoder_pipe, F_GETFL) | O_NONBLOCK);
    return true;
}

bool send_to_encoder(const unsigned char* bytes, size_t length, char* problem, size_t problem_size)
{
    constexpr int STOP_CHECK_INTERVAL = 100;  // milliseconds between looks at a stop signal
    size_t left = length;
    while (left > 0) {
        // A stop signal ends a frame that a stalled ffmpeg does not take up.
        if (capture_stop_signal() != 0) {
            std::snprintf(problem, problem_size, "stopped");
            return false;
        }
        pollfd pipe_end = {encoder_pipe, POLLOUT, 0};
        if (poll(&pipe_end, 1, STOP_CHECK_INTERVAL) <= 0) {
            continue;
        }
        ssize_t sent = write(encoder_pipe, bytes, left);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (sent <= 0) {
            std::snprintf(problem, problem_size, "ffmpeg stopped taking frames (%s)",
                          sent < 0 ? std::strerror(errno) : "closed");
            return false;
        }
        bytes += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

void close_encoder_input()
{
    if (encoder_pipe >= 0) {
        close(encoder_pipe);
        encoder_pipe = -1;
    }
}

bool wait_for_encoder(bool kill_first, EncoderEnd* end)
{
    if (encoder_pid < 0) {
        return false;
    }
    if (kill_first) {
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
    end->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    end->signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}
