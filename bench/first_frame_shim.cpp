// Preloaded into qorvel-demo by `qorvel-bench first-frame`: on the second buffer swap (the
// first is the loading picture) it waits for the frame to be drawn, writes the monotonic
// clock in milliseconds to $QORVEL_BENCH_STAMP and ends the process. The swaps of a start
// moment's run-up (--from), made while the title says where it is going, do not count.
#include <SDL.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

static bool run_up_in_title = false;

extern "C" void SDL_SetWindowTitle(SDL_Window* window, const char* title)
{
    using TitleFunction = void (*)(SDL_Window*, const char*);
    static TitleFunction set = reinterpret_cast<TitleFunction>(dlsym(RTLD_NEXT, "SDL_SetWindowTitle"));
    run_up_in_title = title && std::strstr(title, "seeking") != nullptr;
    set(window, title);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    using SwapFunction = void (*)(SDL_Window*);
    using FinishFunction = void (*)();
    static SwapFunction swap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static int swaps = 0;
    swap(window);
    if (run_up_in_title || ++swaps < 2) {
        return;
    }
    FinishFunction finish = reinterpret_cast<FinishFunction>(dlsym(RTLD_DEFAULT, "glFinish"));
    if (finish) {
        finish();
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char* name = std::getenv("QORVEL_BENCH_STAMP");
    FILE* file = name ? std::fopen(name, "w") : nullptr;
    if (file) {
        std::fprintf(file, "%.6f\n", ts.tv_sec * 1e3 + ts.tv_nsec / 1e6);
        std::fclose(file);
    }
    _exit(0);
}
