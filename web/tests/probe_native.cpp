// The desktop reference for the web probe: every scene drawn by Mesa (llvmpipe) in an
// offscreen SDL window of the probe's size, each written as raw bytes to FOLDER/NAME.bin.
// Usage: probe_native FOLDER
#include "web/tests/probe_scenes.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    // Exit code 2 marks wrong usage; 1 marks a failed setup, a GL error left by a scene, or a file
    // not written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: probe_native FOLDER\n");
        return 2;
    }
    // The offscreen driver is chosen before SDL_Init so no display is needed; the final 1
    // overrides any value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "probe: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // Eight-bit colour channels and a 16-bit depth buffer, the depth the web side also requests.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, PROBE_WIDTH, PROBE_HEIGHT,
                                          SDL_WINDOW_OPENGL);
    // The context is tried only when the window exists, so one message covers both failures.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "probe: no GL context: %s\n", SDL_GetError());
        return 1;
    }
    probe_init();
    int status = 0;
    // A failing scene sets status but does not stop the loop, so every other scene is still
    // written.
    for (const ProbeScene& scene : probe_scenes) {
        std::vector<uint8_t> bytes;
        scene.draw(bytes);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::fprintf(stderr, "probe: %s left GL error 0x%x\n", scene.name, error);
            status = 1;
        }
        // The folder must already exist: fopen does not create it, and a missing folder fails
        // every scene's write.
        const std::string path = std::string(argv[1]) + "/" + scene.name + ".bin";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "probe: cannot write %s\n", path.c_str());
            status = 1;
        }
        if (file) {
            std::fclose(file);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
