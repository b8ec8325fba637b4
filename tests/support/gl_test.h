// A real Mesa GL context for in-process tests, with no display and no X server:
// SDL's offscreen video driver (an EGL pbuffer on llvmpipe), 640x480, depth 16.
// The context is single-buffered, so what was drawn can be read back at once.
#pragma once
#include <gtest/gtest.h>
#include <SDL.h>
#include <GL/gl.h>
#include <array>

// Creates the context once per test program and makes it current; later calls return it.
SDL_Window* test_gl_window();

// Fixture for tests that need GL: the context is current and the GL error flag clear.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;  // fails the test if a GL error was left behind
};

std::array<unsigned char, 4> read_pixel(int x, int y);       // RGBA at window x, y (y from bottom)
std::array<float, 16> read_matrix(GLenum which);              // GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX
std::array<float, 4> read_floats4(GLenum which);              // e.g. GL_CURRENT_COLOR, GL_FOG_COLOR
