// A sound device for the tests: drains a FIFO that SDL's disk audio driver writes into at
// exactly 44,100 stereo 16-bit frames a second, as a sound card plays, and keeps what it
// "played" in a file: what came in time, and silence where the writer fell behind (an
// underrun), so that frame i of the file was played at t0 + i / 44100. It can also stop a
// process for a while (SIGSTOP, then SIGCONT) at a moment of its own clock.
//
// usage: qorvel_fifo_device FIFO OUT SECONDS [PID STOP_AT STOP_FOR]
// OUT keeps the first SECONDS played. OUT.times gets one line: t0, the stop and the continue,
// in CLOCK_MONOTONIC_RAW nanoseconds (SDL's performance counter on Linux), then the frames of
// silence played for want of sound before the stop and after it. OUT.starved gets one line per
// stretch of such silence: its first frame and its length in frames.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t RATE = 44100;
constexpr int FRAME_BYTES = 4;            // stereo, 16 bits
constexpr int PIPE_BYTES = 32768;         // the FIFO's own buffer: 8192 frames, 186 ms, as a
                                          // sound server's buffer might hold
constexpr int64_t TICK_NS = 2000000;      // how often the device takes what is due
constexpr int64_t FIRST_DATA_WAIT_MS = 60000;
constexpr int64_t DRAIN_LIMIT_NS = 60000000000;

int64_t now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleep_ns(int64_t ns)
{
    const timespec t = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&t, nullptr);
}

bool write_all(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: %s FIFO OUT SECONDS [PID STOP_AT STOP_FOR]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[3]);
    const pid_t stopped = argc == 7 ? static_cast<pid_t>(std::atol(argv[4])) : 0;
    const int64_t stop_at = argc == 7 ? static_cast<int64_t>(std::atof(argv[5]) * 1e9) : -1;
    const int64_t stop_for = argc == 7 ? static_cast<int64_t>(std::atof(argv[6]) * 1e9) : 0;

    // Opened without waiting for a writer; the writer's own open then finds a reader.
    const int in = open(argv[1], O_RDONLY | O_NONBLOCK);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::perror("qorvel_fifo_device");
        return 1;
    }
    fcntl(in, F_SETPIPE_SZ, PIPE_BYTES);

    // The device starts when the first sound arrives.
    pollfd first = {in, POLLIN, 0};
    if (poll(&first, 1, static_cast<int>(FIRST_DATA_WAIT_MS)) != 1 || (first.revents & POLLIN) == 0) {
        std::fprintf(stderr, "qorvel_fifo_device: nothing was written\n");
        return 1;
    }
    const int64_t t0 = now_ns();
    int64_t stopped_ns = 0;
    int64_t continued_ns = 0;
    int64_t played = 0;  // frames
    static unsigned char buffer[RATE * FRAME_BYTES];
    int carried = 0;     // bytes of a frame read in part, at the start of buffer
    int64_t starved[2] = {};  // frames played as silence for want of sound: before the stop, after
    char starved_path[4096];
    std::snprintf(starved_path, sizeof starved_path, "%s.starved", argv[2]);
    FILE* stretches = std::fopen(starved_path, "w");
    int64_t stretch_first = -1;  // the stretch of silence under way, from this frame; -1: none
    if (!stretches) {
        std::perror("qorvel_fifo_device");
        return 1;
    }
    bool ok = true;
    // After SECONDS the device goes on playing at the same rate, keeping nothing, until the
    // writer closes the FIFO (at most DRAIN_LIMIT_NS more), so that the writer never meets a
    // broken pipe nor a device that takes more than it would play.
    bool keeping = true;
    bool closed = false;
    while (!closed) {
        const int64_t now = now_ns();
        if (stop_at >= 0 && stopped_ns == 0 && now - t0 >= stop_at) {
            kill(stopped, SIGSTOP);
            stopped_ns = now_ns();
        }
        if (stopped_ns != 0 && continued_ns == 0 && now - stopped_ns >= stop_for) {
            kill(stopped, SIGCONT);
            continued_ns = now_ns();
        }
        if (keeping && static_cast<double>(now - t0) >= seconds * 1e9) {
            keeping = false;
            close(out);
            if (stretch_first >= 0) {
                std::fprintf(stretches, "%lld %lld\n", static_cast<long long>(stretch_first),
                             static_cast<long long>(played - stretch_first));
                stretch_first = -1;
            }
        }
        if (!keeping && static_cast<double>(now - t0) >= seconds * 1e9 + static_cast<double>(DRAIN_LIMIT_NS)) {
            break;
        }
        const int64_t due = (now - t0) * RATE / 1000000000;
        int64_t frames = due - played;
        while (frames > 0 && ok) {
            const int64_t chunk = frames < RATE ? frames : RATE;
            const size_t want = static_cast<size_t>(chunk * FRAME_BYTES);
            const ssize_t got = read(in, buffer + carried, want - static_cast<size_t>(carried));
            // Nothing to read and no writer left: the writer has closed the FIFO.
            if (got == 0) {
                closed = true;
            }
            const size_t have = static_cast<size_t>(carried) + static_cast<size_t>(got < 0 ? 0 : got);
            const size_t whole = have - have % FRAME_BYTES;
            // What did not come in time plays as silence; a frame read in part waits for its rest.
            unsigned char rest[FRAME_BYTES];
            const int part = static_cast<int>(have - whole);
            for (int i = 0; i < part; ++i) {
                rest[i] = buffer[whole + static_cast<size_t>(i)];
            }
            for (size_t i = whole; i < want; ++i) {
                buffer[i] = 0;
            }
            if (keeping) {
                const int64_t silent = static_cast<int64_t>((want - whole) / FRAME_BYTES);
                starved[stopped_ns != 0 ? 1 : 0] += silent;
                if (silent > 0 && stretch_first < 0) {
                    stretch_first = played + chunk - silent;
                } else if (silent == 0 && stretch_first >= 0) {
                    std::fprintf(stretches, "%lld %lld\n", static_cast<long long>(stretch_first),
                                 static_cast<long long>(played - stretch_first));
                    stretch_first = -1;
                }
                ok = write_all(out, buffer, want);
            }
            for (int i = 0; i < part; ++i) {
                buffer[i] = rest[i];
            }
            carried = part;
            frames -= chunk;
            played += chunk;
        }
        sleep_ns(TICK_NS);
    }
    if (keeping) {
        close(out);
    }
    if (stretch_first >= 0) {
        std::fprintf(stretches, "%lld %lld\n", static_cast<long long>(stretch_first),
                     static_cast<long long>(played - stretch_first));
    }
    std::fclose(stretches);
    if (stopped_ns != 0 && continued_ns == 0) {
        kill(stopped, SIGCONT);
        continued_ns = now_ns();
    }
    close(in);

    char times_path[4096];
    std::snprintf(times_path, sizeof times_path, "%s.times", argv[2]);
    FILE* times = std::fopen(times_path, "w");
    if (!times) {
        return 1;
    }
    std::fprintf(times, "%lld %lld %lld %lld %lld\n", static_cast<long long>(t0), static_cast<long long>(stopped_ns),
                 static_cast<long long>(continued_ns), static_cast<long long>(starved[0]),
                 static_cast<long long>(starved[1]));
    std::fclose(times);
    return ok ? 0 : 1;
}
