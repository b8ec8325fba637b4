// libFuzzer target for the picture loader: any bytes as a picture file, through
// Texture::load_jpeg in a real (offscreen Mesa) GL context, ending in a texture of the
// picture or in the 2x2 checker. Traps when the result breaks the loader's promises.
#include "core/textures/texture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int input_fd = -1;        // memory-backed file that holds the current input
char input_path[64];      // its name as the loader opens it
Texture texture;

bool open_gl()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    return window && SDL_GL_CreateContext(window);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    input_fd = memfd_create("fuzz_jpeg_input", 0);
    if (input_fd < 0 || !open_gl()) {
        std::fprintf(stderr, "fuzz_jpeg: no memfd or no GL context\n");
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
    // Both ways of decoding, the alpha-only one for every other length.
    const bool alpha_only = (size & 1) != 0;
    const bool loaded = texture.load_jpeg(input_path, alpha_only);

    if (texture.gl_name_plus_one == 0 || !glIsTexture(texture.gl_name_plus_one - 1)) {
        __builtin_trap();
    }
    GLint level0_width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level0_width);
    if (!loaded) {
        // The checker: 2x2, uploaded.
        if (texture.width != 2 || texture.height != 2 || level0_width != 2) {
            __builtin_trap();
        }
    } else if (texture.width == 0 || texture.height == 0 || level0_width == 0) {
        __builtin_trap();
    }
    if (glGetError() != GL_NO_ERROR) {
        __builtin_trap();
    }
    return 0;
}
