// The display from outside: whether a live show can have one at all, and the end of the
// show when the X server goes away under it. Xlib calls its I/O error handler when the
// connection breaks; by default that prints a line and calls exit(1), which loses the sync
// log and runs the GL driver's exit code against the dead connection.
#include "desktop/display_watch.h"
#include "platform/exit_status.h"
#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool display_lost = false;

// The process that plays the show. SDL shows each message box from a forked copy of it,
// which inherits the handler and must not write the sync log or end the show.
static pid_t show_pid = 0;
// check_display reached the X server: a box that fails later may mean it has gone.
static bool display_answered = false;

static const char NO_DISPLAY_HINT[] = "use --capture FILE to render without one";

static bool is_set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The compositor's socket: WAYLAND_DISPLAY itself when it is a path, otherwise a name in
// XDG_RUNTIME_DIR, as libwayland looks for it.
static bool wayland_socket_exists()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!name || !*name || (name[0] != '/' && (!folder || !*folder))) {
        return false;
    }
    char path[4096];
    std::snprintf(path, sizeof path, "%s%s%s", name[0] == '/' ? "" : folder, name[0] == '/' ? "" : "/", name);
    struct stat info {};
    return stat(path, &info) == 0 && S_ISSOCK(info.st_mode);
}

// A connection to DISPLAY, or null. On a busy machine opening a display can fail for a
// moment (see start_video), so a failure counts only after a second of trying.
static Display* open_display_patiently()
{
    constexpr int ATTEMPTS = 10;
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 1; !display && attempt < ATTEMPTS; ++attempt) {
        SDL_Delay(100);
        display = XOpenDisplay(nullptr);
    }
    return display;
}

bool check_display()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && std::strcmp(driver, "x11") != 0) {
        return true;
    }
    if (!driver || !*driver) {
        // Without this SDL falls back to its off-screen driver when no window system
        // answers: the show then runs unseen, its frames never shown, until it is killed.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        if (wayland_socket_exists()) {
            return true;
        }
    }
    if (!is_set("DISPLAY")) {
        if (is_set("WAYLAND_DISPLAY")) {
            std::fprintf(stderr, "window: no display: no Wayland compositor at WAYLAND_DISPLAY=%s and DISPLAY is not set; %s\n",
                         std::getenv("WAYLAND_DISPLAY"), NO_DISPLAY_HINT);
        } else {
            std::fprintf(stderr, "window: no display: DISPLAY is not set; %s\n", NO_DISPLAY_HINT);
        }
        return false;
    }
    // A display that is named but does not answer (a server that is gone, a wrong number).
    Display* probe = open_display_patiently();
    if (!probe) {
        std::fprintf(stderr, "window: no display: cannot open display %s; %s\n", std::getenv("DISPLAY"),
                     NO_DISPLAY_HINT);
        return false;
    }
    XCloseDisplay(probe);
    display_answered = true;
    return true;
}

// The program's way out, handed over by watch_display.
static WayOut way_out = nullptr;

[[noreturn]] static void end_display_lost(const char* display_name)
{
    display_lost = true;
    std::fprintf(stderr, "window: display lost: the X server %s closed the connection; the show ends\n",
                 display_name);
    way_out(DISPLAY_LOST_STATUS);
    _exit(DISPLAY_LOST_STATUS);  // the way out never returns; this only tells the compiler
}

// Called by Xlib, on the thread whose X call found the connection broken (the loop's), and
// never returns: Xlib would end the process itself if it did.
static int on_display_lost(Display* display)
{
    if (getpid() != show_pid) {
        _exit(1);
    }
    end_display_lost(DisplayString(display));
}

void end_if_display_lost()
{
    if (!display_answered || show_pid == 0 || getpid() != show_pid || !way_out) {
        return;
    }
    Display* probe = open_display_patiently();
    if (!probe) {
        end_display_lost(std::getenv("DISPLAY"));
    }
    XCloseDisplay(probe);
}

bool boxes_have_a_display()
{
    return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY");
}

void watch_display(WayOut leave)
{
    way_out = leave;
    show_pid = getpid();
    XSetIOErrorHandler(on_display_lost);
}
