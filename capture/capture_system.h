// What a capture asks of the operating system, one implementation per system
// (capture_system_posix.cpp, capture_system_windows.cpp): the window kept off screen, folders,
// the writer's thread, the names of stop signals, and ffmpeg as a child process that reads
// frames on a pipe. The temporary files and final names (capture_output.h) and the stop
// signals themselves (capture_failure.h) are implemented there too.
#pragma once
#include <pthread.h>
#include <cstddef>

// Before the capture's window opens: no display and no sound output are used (SDL's
// off-screen video and dummy audio; on Windows a window that is never shown).
void prepare_capture_window();

// The width in columns of the terminal on descriptor `fd`; 0 when it is none or does not say.
int terminal_width(int fd);

// Makes one folder (its parent must exist). 0, or the errno of the failure.
int make_one_folder(const char* path);

// Starts the writer's thread; signals stay with the main thread, which stops the capture at
// a frame boundary. 0, or the error number.
int start_writer_thread(pthread_t* thread, void* (*run)(void*));

// "SIGINT", "SIGTERM" or "SIGHUP" for a signal that stopped the capture; "a signal" otherwise.
const char* stop_signal_name(int signal_number);

// Finds ffmpeg where the system looks for programs; its full name goes to `found`.
bool find_encoder(char* found, size_t capacity);
// Starts `program` with the arguments `argv` (argv[0] is the program; null-terminated),
// reading frames on a pipe (send_to_encoder) and writing its messages to the file of
// open_encoder_messages. False after one line on stderr.
bool spawn_encoder(const char* program, const char* const* argv);
// Sends one frame's bytes to the encoder, giving up when a stop signal comes while it does
// not take them. False with a few words in `problem`.
bool send_to_encoder(const unsigned char* bytes, size_t length, char* problem, size_t problem_size);
// Closes the pipe: the encoder then finishes its file.
void close_encoder_input();

// How the encoder ended: its exit status, or the signal that ended it (then non-zero).
struct EncoderEnd {
    int exit_status;
    int signal_number;
};
// Waits for the encoder to end, killing it first when `kill_first`, or when a stop signal
// comes meanwhile. False when none was running.
bool wait_for_encoder(bool kill_first, EncoderEnd* end);
// A signal's description, as the system gives it ("Killed").
const char* signal_description(int signal_number);
// The last bytes the encoder wrote to its message file, into `tail` (NUL-terminated); their count.
size_t read_encoder_messages(char* tail, size_t capacity);
