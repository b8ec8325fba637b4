// libFuzzer target for the soundtrack's opening: any bytes as the music file, through
// start_music (SDL's dummy audio output), ending in playing music or in a clean failure;
// stop_music then closes whatever was opened. Traps when the result and the state disagree.
#include "desktop/sound/music.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int input_fd = -1;     // memory-backed file that holds the current input
char input_path[64];   // its name as start_music opens it

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An output held open here, with start_music's own parameters, turns start_music's
    // open and stop_music's close into counting: opening a real device each time costs
    // 100 ms, and the fuzzer is after the file, not the device.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        std::fprintf(stderr, "fuzz_music: no audio output: %s\n", SDL_GetError());
        std::abort();
    }
    input_fd = memfd_create("fuzz_music_input", 0);
    if (input_fd < 0) {
        std::abort();
    }
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    const int result = start_music(input_path);
    if (result == 0) {
        if (!music_stream || music_channel == -1) {
            __builtin_trap();
        }
    } else if (result != 1 || music_stream) {
        __builtin_trap();
    }
    stop_music(music_stream);
    if (music_stream) {
        __builtin_trap();
    }
    return 0;
}
