// Signals while a message box is up: noted by a handler of ours, and the box's process
// killed by a watcher thread, so that the box call returns and the program can leave
// through its one way out, with nothing of the box left on screen.
#include "desktop/box_signals.h"
#include "platform/exit_status.h"
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

constexpr int BOX_SIGNAL_COUNT = 3;
static const int BOX_SIGNALS[BOX_SIGNAL_COUNT] = {SIGINT, SIGTERM, SIGHUP};
static struct sigaction saved_actions[BOX_SIGNAL_COUNT];

constexpr long KILL_INTERVAL_NS = 20000000;  // how often the box's processes are looked for again

static pid_t box_owner = 0;                // the process that shows the box
static char children_path[64];             // /proc file listing the box thread's children
static std::atomic<int> noted_signal{0};   // lock-free: set from the handler
static std::atomic<bool> box_up{false};
static sem_t wake;                         // posted by the handler and by end_box_signals
static pthread_t watcher;
static bool watcher_running = false;

static void on_box_signal(int signal)
{
    // The box's own forked copy of the program inherits this handler (Ctrl-C reaches the
    // whole process group): it just ends, which closes its box.
    if (getpid() != box_owner) {
        _exit(SIGNAL_STATUS_BASE + signal);
    }
    noted_signal.store(signal);
    sem_post(&wake);
}

// Kills each pid listed in `text` (decimal numbers between other characters).
static void kill_listed(const char* text)
{
    pid_t pid = 0;
    for (const char* c = text;; ++c) {
        if (*c >= '0' && *c <= '9') {
            pid = pid * 10 + (*c - '0');
            continue;
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
        }
        pid = 0;
        if (*c == '\0') {
            return;
        }
    }
}

// Without /proc/PID/task/TID/children (a kernel built without it): every process whose
// parent is this one, from each /proc/PID/stat ("pid (name) state ppid ...").
static void kill_children_by_scan()
{
    DIR* folder = opendir("/proc");
    if (!folder) {
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        FILE* file = entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? std::fopen(path, "r") : nullptr;
        if (!file) {
            continue;
        }
        char stat[512] = "";
        const size_t length = std::fread(stat, 1, sizeof stat - 1, file);
        std::fclose(file);
        stat[length] = '\0';
        const char* name_end = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0;
        if (name_end && std::sscanf(name_end + 1, " %c %d", &state, &parent) == 2 && parent == box_owner) {
            kill(static_cast<pid_t>(std::atoi(entry->d_name)), SIGKILL);
        }
    }
    closedir(folder);
}

// Kills every process the box thread has started: SDL's forked box or zenity. The program
// starts no other process while a live show asks something.
static void kill_box_processes()
{
    const int file = open(children_path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        kill_children_by_scan();
        return;
    }
    char text[512];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    text[length > 0 ? length : 0] = '\0';
    kill_listed(text);
}

static void* watch_box(void*)
{
    // The signals are for the thread that shows the box (or any other); this one only acts.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : BOX_SIGNALS) {
        sigaddset(&blocked, signal);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    while (box_up.load()) {
        if (noted_signal.load() == 0) {
            while (sem_wait(&wake) != 0 && errno == EINTR) {
            }
            continue;
        }
        kill_box_processes();
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += KILL_INTERVAL_NS;
        if (until.tv_nsec >= 1000000000) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000;
        }
        while (sem_timedwait(&wake, &until) != 0 && errno == EINTR) {
        }
    }
    return nullptr;
}

void begin_box_signals()
{
    box_owner = getpid();
    std::snprintf(children_path, sizeof children_path, "/proc/%d/task/%d/children", static_cast<int>(box_owner),
                  static_cast<int>(gettid()));
    noted_signal.store(0);
    box_up.store(true);
    sem_init(&wake, 0, 0);
    watcher_running = pthread_create(&watcher, nullptr, watch_box, nullptr) == 0;

    struct sigaction action {};
    action.sa_handler = on_box_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : BOX_SIGNALS) {
        sigaddset(&action.sa_mask, signal);
    }
    // SDL waits for the box's process in waitpid, which must not fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < BOX_SIGNAL_COUNT; ++i) {
        sigaction(BOX_SIGNALS[i], &action, &saved_actions[i]);
    }
}

int end_box_signals()
{
    for (int i = 0; i < BOX_SIGNAL_COUNT; ++i) {
        sigaction(BOX_SIGNALS[i], &saved_actions[i], nullptr);
    }
    box_up.store(false);
    if (watcher_running) {
        sem_post(&wake);
        pthread_join(watcher, nullptr);
        watcher_running = false;
    }
    sem_destroy(&wake);
    return noted_signal.load();
}
