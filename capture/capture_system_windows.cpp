// The capture on Windows: a window that is never shown (no off-screen GL driver there), the
// C runtime's SIGINT and SIGTERM, temporary files renamed with MoveFileEx (which refuses to
// replace a file unless told to), and ffmpeg.exe started with CreateProcess on a pipe, its
// messages in a temporary file that goes when it is closed.
#include "capture/capture_system.h"
#include "capture/capture_failure.h"
#include "capture/capture_output.h"
#include "desktop/window.h"
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void prepare_capture_window()
{
    // No sound is played: the music is muxed from its file.
    if (!std::getenv("SDL_AUDIODRIVER")) {
        _putenv_s("SDL_AUDIODRIVER", "dummy");
    }
    window_stays_hidden = true;
}

int terminal_width(int fd)
{
    CONSOLE_SCREEN_BUFFER_INFO console;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &console)) {
        return 0;
    }
    return console.srWindow.Right - console.srWindow.Left + 1;
}

int make_one_folder(const char* path)
{
    return _mkdir(path) == 0 ? 0 : errno;
}

int start_writer_thread(pthread_t* thread, void* (*run)(void*))
{
    return pthread_create(thread, nullptr, run, nullptr);
}

// The errno that stands for a Windows error, for the lines that quote strerror.
static int errno_for(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// --- Stop signals ---------------------------------------------------------------------------

static volatile sig_atomic_t stop_signal = 0;

static void on_stop_signal(int signal_number)
{
    stop_signal = signal_number;
    // The C runtime puts the default action back before calling a handler.
    std::signal(signal_number, on_stop_signal);
}

void catch_capture_signals()
{
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

int capture_stop_signal()
{
    return stop_signal;
}

const char* stop_signal_name(int signal_number)
{
    return signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "a signal";
}

const char* signal_description(int)
{
    return "ended";
}

// --- Temporary files and final names -----------------------------------------------------

constexpr int PARTIAL_NAME_TRIES = 100;  // names tried before giving up on a crowded folder

int make_partial_file(const char* final_path, char* temp, size_t capacity)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The process and the moment differ between captures, and _O_EXCL catches a clash.
    uint64_t mix = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ static_cast<uint64_t>(now.QuadPart);
    for (int attempt = 0; attempt < PARTIAL_NAME_TRIES; ++attempt) {
        char name[7];
        for (int i = 0; i < 6; ++i) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            name[i] = letters[(mix >> 33) % (sizeof letters - 1)];
        }
        name[6] = '\0';
        const int length = std::snprintf(temp, capacity, "%s.%s.partial", final_path, name);
        if (length < 0 || static_cast<size_t>(length) >= capacity) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = _open(temp, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

int publish_file(const char* temp, const char* final_path, bool replace)
{
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses a name that is taken, also
    // one that another capture finished meanwhile.
    if (MoveFileExA(temp, final_path, replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        return 0;
    }
    return errno_for(GetLastError());
}

int remove_partial_file(const char* temp)
{
    return _unlink(temp) == 0 || errno == ENOENT ? 0 : errno;
}

// --- ffmpeg -------------------------------------------------------------------------------

static HANDLE encoder_process = nullptr;   // ffmpeg.exe while it runs
static HANDLE encoder_input = nullptr;     // write end of its standard input
static HANDLE encoder_messages = nullptr;  // temporary file holding its standard error

bool find_encoder(char* found, size_t capacity)
{
    // Where Windows looks for a program: beside this one, the current folder, the system's
    // folders, then PATH.
    const DWORD length = SearchPathA(nullptr, "ffmpeg.exe", nullptr, static_cast<DWORD>(capacity), found, nullptr);
    return length > 0 && length < capacity;
}

int open_encoder_messages()
{
    if (!encoder_messages) {
        char folder[MAX_PATH + 1];
        char path[MAX_PATH + 1];
        const DWORD length = GetTempPathA(sizeof folder, folder);
        if (length == 0 || length > sizeof folder || GetTempFileNameA(folder, "ffm", 0, path) == 0) {
            return -1;
        }
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DeleteFileA(path);
            return -1;
        }
        encoder_messages = file;
    }
    return 0;
}

size_t read_encoder_messages(char* tail, size_t capacity)
{
    tail[0] = '\0';
    LARGE_INTEGER size;
    if (!encoder_messages || capacity < 2 || !GetFileSizeEx(encoder_messages, &size)) {
        return 0;
    }
    const LONGLONG wanted = static_cast<LONGLONG>(capacity - 1);
    const LONGLONG from = size.QuadPart > wanted ? size.QuadPart - wanted : 0;
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(encoder_messages, tail, static_cast<DWORD>(size.QuadPart - from), &got, &at)) {
        got = 0;
    }
    tail[got] = '\0';
    return got;
}

// Appends one argument to a command line, quoted as the C runtime's parser reads it back:
// backslashes are doubled only where a quote follows them.
static bool append_argument(char* line, size_t capacity, size_t* used, const char* argument)
{
    auto put = [&](char c) {
        if (*used + 1 >= capacity) {
            return false;
        }
        line[(*used)++] = c;
        line[*used] = '\0';
        return true;
    };
    if (*used > 0 && !put(' ')) {
        return false;
    }
    const bool plain = argument[0] != '\0' && std::strpbrk(argument, " \t\n\v\"") == nullptr;
    if (plain) {
        for (const char* c = argument; *c; ++c) {
            if (!put(*c)) {
                return false;
            }
        }
        return true;
    }
    if (!put('"')) {
        return false;
    }
    for (const char* c = argument;; ++c) {
        size_t backslashes = 0;
        while (*c == '\\') {
            ++backslashes;
            ++c;
        }
        // Before a quote, or before the closing quote, each backslash is doubled.
        const size_t count = *c == '"' || *c == '\0' ? backslashes * 2 : backslashes;
        for (size_t i = 0; i < count; ++i) {
            if (!put('\\')) {
                return false;
            }
        }
        if (*c == '\0') {
            break;
        }
        if ((*c == '"' && !put('\\')) || !put(*c)) {
            return false;
        }
    }
    return put('"');
}

bool spawn_encoder(const char* program, const char* const* argv)
{
    static char command_line[32768];  // the longest command line Windows takes
    size_t used = 0;
    command_line[0] = '\0';
    for (const char* const* argument = argv; *argument; ++argument) {
        if (!append_argument(command_line, sizeof command_line, &used, *argument)) {
            std::fprintf(stderr, "capture: cannot start %s: its command line is too long\n", program);
            return false;
        }
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) {
        std::fprintf(stderr, "capture: cannot make a pipe to ffmpeg: %s\n", std::strerror(errno_for(GetLastError())));
        return false;
    }
    // Only the read end goes to ffmpeg: with the write end too it would never see the end.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    // ffmpeg's messages name the problem in the report when it fails (capture_failure.h).
    open_encoder_messages();
    HANDLE messages = encoder_messages ? encoder_messages : GetStdHandle(STD_ERROR_HANDLE);
    STARTUPINFOA start {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = read_end;
    start.hStdOutput = messages;
    start.hStdError = messages;
    PROCESS_INFORMATION process {};
    // ffmpeg is a console program: without CREATE_NO_WINDOW it would open a console window.
    const BOOL started = CreateProcessA(program, command_line, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start, &process);
    const DWORD error = GetLastError();
    CloseHandle(read_end);
    if (!started) {
        CloseHandle(write_end);
        std::fprintf(stderr, "capture: cannot start %s: %s\n", program, std::strerror(errno_for(error)));
        return false;
    }
    CloseHandle(process.hThread);
    encoder_process = process.hProcess;
    encoder_input = write_end;
    return true;
}

bool send_to_encoder(const unsigned char* bytes, size_t length, char* problem, size_t problem_size)
{
    // An anonymous pipe cannot be waited on for room, so the frame goes in pieces, with a
    // look at the stop signal between them.
    constexpr size_t PIECE = 1 << 16;
    size_t left = length;
    while (left > 0) {
        if (capture_stop_signal() != 0) {
            std::snprintf(problem, problem_size, "stopped");
            return false;
        }
        DWORD sent = 0;
        const DWORD piece = static_cast<DWORD>(left < PIECE ? left : PIECE);
        if (!WriteFile(encoder_input, bytes, piece, &sent, nullptr) || sent == 0) {
            std::snprintf(problem, problem_size, "ffmpeg stopped taking frames (%s)",
                          std::strerror(errno_for(GetLastError())));
            return false;
        }
        bytes += sent;
        left -= sent;
    }
    return true;
}

void close_encoder_input()
{
    if (encoder_input) {
        CloseHandle(encoder_input);
        encoder_input = nullptr;
    }
}

bool wait_for_encoder(bool kill_first, EncoderEnd* end)
{
    constexpr DWORD STOP_CHECK_INTERVAL = 100;  // milliseconds between looks at a stop signal
    if (!encoder_process) {
        return false;
    }
    if (kill_first) {
        TerminateProcess(encoder_process, 1);
    }
    while (WaitForSingleObject(encoder_process, STOP_CHECK_INTERVAL) == WAIT_TIMEOUT) {
        // A stop signal while ffmpeg finishes the file: it is thrown away, no need to wait.
        if (capture_stop_signal() != 0) {
            TerminateProcess(encoder_process, 1);
        }
    }
    DWORD code = 1;
    GetExitCodeProcess(encoder_process, &code);
    CloseHandle(encoder_process);
    encoder_process = nullptr;
    end->exit_status = static_cast<int>(code);
    end->signal_number = 0;
    return true;
}
