// The end of a capture that cannot finish: a full disk, ffmpeg gone, the user's Ctrl-C or a
// SIGTERM. Whatever happens, the user gets one line saying what and how far, the exit status
// says which (2, or 128 + the signal), and the caller has removed the unfinished video.
#include "capture/capture_failure.h"
#include "capture/capture_frames.h"
#include "capture/capture_system.h"
#include "platform/exit_status.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

constexpr int PROBLEM_CAPACITY = CAPTURE_PATH_CAPACITY + 512;  // bytes of the noted problem
constexpr int MESSAGE_TAIL = 1024;  // bytes read back from the end of ffmpeg's messages

static char problem[PROBLEM_CAPACITY];    // the first problem noted; empty while none
static char message_tail[MESSAGE_TAIL + 1];

void note_capture_problem(const char* format, ...)
{
    if (problem[0] != '\0') {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
}

// ffmpeg's last line, without the lines that only repeat or sum up; empty when it said
// nothing. Its last line names the cause ("Error closing file x.mp4.partial: No space left
// on device"), where the first ones carry pointers and stream numbers.
static const char* last_encoder_message()
{
    read_encoder_messages(message_tail, sizeof message_tail);
    char* last = nullptr;
    for (char* line = std::strtok(message_tail, "\r\n"); line; line = std::strtok(nullptr, "\r\n")) {
        if (line[0] != ' ' && std::strcmp(line, "Conversion failed!") != 0) {
            last = line;
        }
    }
    return last ? last : "";
}

void note_encoder_end(const EncoderEnd& end)
{
    if (end.signal_number == 0 && end.exit_status == 0) {
        return;
    }
    if (end.signal_number != 0) {
        note_capture_problem("ffmpeg was ended by signal %d (%s)", end.signal_number,
                             signal_description(end.signal_number));
        return;
    }
    const char* message = last_encoder_message();
    note_capture_problem("ffmpeg failed with status %d%s%s", end.exit_status, message[0] ? ": " : "", message);
}

int report_capture_failure(const char* path, bool video, int64_t first, int64_t reached, int64_t end,
                           const char* left_behind)
{
    const int signal_number = capture_stop_signal();
    char cause[PROBLEM_CAPACITY];
    if (signal_number != 0) {
        std::snprintf(cause, sizeof cause, "interrupted by %s", stop_signal_name(signal_number));
    } else {
        std::snprintf(cause, sizeof cause, "%s", problem[0] ? problem : "stopped");
    }
    const long long written = reached > first ? reached - first : 0;
    std::fprintf(stderr, "capture: %s; stopped at frame %lld of %lld (show time %.3f s); ", cause,
                 static_cast<long long>(reached), static_cast<long long>(end), capture_frame_time(reached));
    if (video) {
        std::fprintf(stderr, "%s not written", path);
    } else if (written == 1) {
        std::fprintf(stderr, "1 frame written to %s (frame_%06lld.png)", path, static_cast<long long>(first));
    } else if (written > 0) {
        std::fprintf(stderr, "%lld frames written to %s (frame_%06lld.png to frame_%06lld.png)", written, path,
                     static_cast<long long>(first), static_cast<long long>(reached - 1));
    } else {
        std::fprintf(stderr, "no frame written to %s", path);
    }
    if (left_behind && left_behind[0] != '\0') {
        std::fprintf(stderr, "; left behind: %s", left_behind);
    }
    std::fputc('\n', stderr);
    return signal_number != 0 ? SIGNAL_STATUS_BASE + signal_number : CAPTURE_FAILURE_STATUS;
}
