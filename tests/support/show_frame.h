// The show's frame as the tests compare it: the 640x480 picture read back as packed RGB, and
// a hash of it for telling frames apart.
#pragma once
#include "core/show_view.h"
#include <GL/gl.h>
#include <cstdint>
#include <vector>

using Pixels = std::vector<unsigned char>;

// The finished frame in the current GL context, bottom row first.
inline Pixels read_show_frame()
{
    Pixels rgb(static_cast<size_t>(SHOW_WIDTH) * SHOW_HEIGHT * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SHOW_WIDTH, SHOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

// FNV-1a over the bytes.
inline uint64_t hash_of(const Pixels& p)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : p) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}
