// Preloaded into qorvel-demo by `qorvel-bench first-frame`: on the second buffer swap (the
// first is the loading picture) it waits for the frame to be drawn, writes the monotonic
// clock in milliseconds to $QORVEL_BENCH_STAMP and ends the process.
#include <SDL.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    using SwapFunction = void (*)(SDL_Window*);
    using FinishFunction = void (*)();
    static SwapFunction swap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static int swaps = 0;
    swap(window);
    if (++swaps < 2) {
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
