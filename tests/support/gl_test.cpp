/*
 * Creates one offscreen SDL window with a GL context on first use and hands the same window to
 * every later caller, so all tests in a program share one GL state. GlTest runs that setup before
 * each test and checks the error flag after it. The read helpers query pixels or GL state from
 * that context.
 */
#include "tests/support/gl_test.h"
#include <cstdlib>

SDL_Window* test_gl_window()
{
    static SDL_Window* window = nullptr;
    if (window) {
        return window;
    }
    // The video driver is always forced, while the audio driver is set only when the environment
    // does not already name one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
        std::abort();
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    window = SDL_CreateWindow("test", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    if (!window) {
        ADD_FAILURE() << "SDL_CreateWindow: " << SDL_GetError();
        std::abort();
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        ADD_FAILURE() << "GL context: " << SDL_GetError();
        std::abort();
    }
    return window;
}

void GlTest::SetUp()
{
    test_gl_window();
    // glGetError reports one recorded error per call, so the loop drains every error an earlier
    // step left, and TearDown then sees only this test's.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown()
{
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::array<unsigned char, 4> read_pixel(int x, int y)
{
    std::array<unsigned char, 4> rgba{};
    // glFinish makes every queued draw complete before the pixel is read back.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

std::array<float, 16> read_matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

std::array<float, 4> read_floats4(GLenum which)
{
    std::array<float, 4> v{};
    glGetFloatv(which, v.data());
    return v;
}
