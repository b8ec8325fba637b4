// Helpers for the effect tests: the floats just either side of a decimal time bound, and
// GL feedback mode under an orthographic projection that maps window coordinates straight
// back to eye space, so a test sees the vertices an effect really sent.
#pragma once
#include <GL/gl.h>
#include <cmath>
#include <vector>

// Largest float strictly below the decimal bound, as demo_time could hold it.
inline float float_below(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) >= bound) {
        f = std::nextafter(f, -INFINITY);
    }
    return f;
}

// Smallest float strictly above the decimal bound.
inline float float_above(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) <= bound) {
        f = std::nextafter(f, INFINITY);
    }
    return f;
}

struct EyeVertex {
    float x, y, z;           // eye space
    float r, g, b, a;        // colour after lighting
    float s, t;              // texture coordinates
};

// One primitive as GL produced it: a point (1 vertex) or a polygon (3 or more).
struct FeedbackPrimitive {
    GLenum token;  // GL_POINT_TOKEN or GL_POLYGON_TOKEN (others are kept too)
    std::vector<EyeVertex> v;
};

constexpr float FEEDBACK_DEPTH = 1000.0f;  // eye z from -1000 to 1000 is kept unclipped

// Runs draw() in feedback mode and returns what reached the rasteriser, in eye space.
// The projection and viewport are restored afterwards.
template <typename Draw>
std::vector<FeedbackPrimitive> capture_eye_feedback(Draw draw)
{
    static std::vector<GLfloat> buffer(1 << 20);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-320.0, 320.0, -240.0, 240.0, -FEEDBACK_DEPTH, FEEDBACK_DEPTH);
    glMatrixMode(GL_MODELVIEW);

    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    auto read_vertex = [&](GLint& i) {
        const GLfloat* f = &buffer[static_cast<size_t>(i)];
        i += 12;
        EyeVertex e{};
        e.x = f[0] - 320.0f;
        e.y = f[1] - 240.0f;
        e.z = FEEDBACK_DEPTH * (1.0f - 2.0f * f[2]);
        e.r = f[4];
        e.g = f[5];
        e.b = f[6];
        e.a = f[7];
        e.s = f[8] / f[11];
        e.t = f[9] / f[11];
        return e;
    };
    std::vector<FeedbackPrimitive> out;
    GLint i = 0;
    while (i < used) {
        FeedbackPrimitive p{};
        p.token = static_cast<GLenum>(buffer[static_cast<size_t>(i++)]);
        int count = 0;
        if (p.token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[static_cast<size_t>(i++)]);
        } else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
            count = 2;
        } else if (p.token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            count = 1;
        }
        for (int k = 0; k < count; ++k) {
            p.v.push_back(read_vertex(i));
        }
        out.push_back(p);
    }
    return out;
}

// Mesa hands each unclipped quad to feedback as two triangles, (1, 2, 4) and (2, 3, 4);
// this puts the four vertices back in the order they were sent. Returns an empty list
// if the primitives do not pair up that way.
inline std::vector<FeedbackPrimitive> quads_from_triangles(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<FeedbackPrimitive> quads;
    if (prims.size() % 2 != 0) {
        return {};
    }
    auto same = [](const EyeVertex& a, const EyeVertex& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    for (size_t i = 0; i < prims.size(); i += 2) {
        const FeedbackPrimitive& a = prims[i];
        const FeedbackPrimitive& b = prims[i + 1];
        if (a.token != GL_POLYGON_TOKEN || b.token != GL_POLYGON_TOKEN || a.v.size() != 3 ||
            b.v.size() != 3 || !same(a.v[1], b.v[0]) || !same(a.v[2], b.v[2])) {
            return {};
        }
        quads.push_back({GL_POLYGON_TOKEN, {a.v[0], a.v[1], b.v[1], a.v[2]}});
    }
    return quads;
}
