// Feedback capture, the bound floats, the random recurrence and the matrix arithmetic
// for the effect tests (see feedback_capture.h).
#include "tests/support/feedback_capture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <sstream>

// A negative used is the overflow result of glRenderMode(GL_RENDER). It is reported and gives an
// empty list. Otherwise the stream is read as a token followed by its payload, with i shared by
// the loop and read_vertices.
std::vector<FeedbackPrimitive> parse_feedback(const std::vector<float>& buffer, int used)
{
    std::vector<FeedbackPrimitive> prims;
    if (used < 0) {
        ADD_FAILURE() << "feedback buffer overflow";
        return prims;
    }
    size_t i = 0;
    const size_t end = static_cast<size_t>(used);
    // Each vertex is 11 consecutive floats copied into the fields starting at v.x: x, y, z, then
    // r, g, b, a, then s, t, p, q. This relies on FeedbackVertex holding exactly those floats
    // contiguously.
    const auto read_vertices = [&](FeedbackPrimitive& p, int count) {
        for (int n = 0; n < count; ++n) {
            FeedbackVertex v{};
            float* f = &v.x;
            for (int k = 0; k < 11; ++k) {
                f[k] = buffer[i++];
            }
            p.v.push_back(v);
        }
    };
    while (i < end) {
        FeedbackPrimitive p{};
        // Tokens are written into the float buffer as float values, so they are converted back to
        // an enum.
        p.token = static_cast<GLenum>(buffer[i++]);
        if (p.token == GL_POLYGON_TOKEN) {
            // A polygon token is followed by its vertex count, read as a float before the
            // vertices.
            read_vertices(p, static_cast<int>(buffer[i++]));
        } else if (p.token == GL_POINT_TOKEN || p.token == GL_BITMAP_TOKEN ||
                   p.token == GL_DRAW_PIXEL_TOKEN || p.token == GL_COPY_PIXEL_TOKEN) {
            read_vertices(p, 1);
        } else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
            read_vertices(p, 2);
        } else if (p.token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one float value, which is skipped without adding a
            // primitive.
            ++i;
            continue;
        } else {
            // After an unknown token the length of its payload is unknown, so parsing stops and
            // the primitives read so far are returned.
            ADD_FAILURE() << "unknown feedback token " << p.token;
            break;
        }
        prims.push_back(p);
    }
    return prims;
}

std::vector<FeedbackPrimitive> capture_feedback(const std::function<void()>& draw,
                                                int float_capacity)
{
    std::vector<float> buffer(static_cast<size_t>(float_capacity));
    // The buffer has to be registered before glRenderMode switches to feedback. Returning to
    // GL_RENDER afterwards yields the count of floats written.
    glFeedbackBuffer(float_capacity, GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    return parse_feedback(buffer, used);
}

// Only the projection and viewport change, so the modelview set by draw places the vertices.
// Window x is eye x + 320 and y is eye y + 240, which the loop below undoes. For example, window
// (330, 230) gives eye (10, -10).
std::vector<FeedbackPrimitive> capture_eye_feedback(const std::function<void()>& draw,
                                                    int float_capacity)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-320.0, 320.0, -240.0, 240.0, -EYE_FEEDBACK_DEPTH, EYE_FEEDBACK_DEPTH);
    glMatrixMode(GL_MODELVIEW);

    std::vector<FeedbackPrimitive> prims = capture_feedback(draw, float_capacity);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    // Window depth 0..1 is eye z from +EYE_FEEDBACK_DEPTH to -EYE_FEEDBACK_DEPTH.
    for (FeedbackPrimitive& p : prims) {
        for (FeedbackVertex& v : p.v) {
            v.x -= 320.0f;
            v.y -= 240.0f;
            // For example, window depth 0.25 gives eye z 1000 * (1 - 0.5) = 500.
            v.z = EYE_FEEDBACK_DEPTH * (1.0f - 2.0f * v.z);
            // Dividing by q turns projective texture coordinates into plain ones, so q is then 1.
            v.s /= v.q;
            v.t /= v.q;
            v.p /= v.q;
            v.q = 1.0f;
        }
    }
    return prims;
}

// The list must hold an even number of primitives, taken in consecutive pairs. For a = (1, 2, 3)
// and b = (1, 3, 4), corner 1 is a.v[0] == b.v[0] and corner 3 is a.v[2] == b.v[1]. Corner 4 is
// b.v[2]. One pair that does not match discards the whole result.
std::vector<FeedbackPrimitive> quads_from_triangles(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<FeedbackPrimitive> quads;
    if (prims.size() % 2 != 0) {
        return {};
    }
    // The shared corners are the same corner sent twice, so they come back identical.
    const auto same = [](const FeedbackVertex& a, const FeedbackVertex& b) {
        // This compares all 11 floats byte for byte, colour and texture included. Any difference
        // in them, even 0.0 against -0.0, breaks the pairing.
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (size_t i = 0; i < prims.size(); i += 2) {
        const FeedbackPrimitive& a = prims[i];
        const FeedbackPrimitive& b = prims[i + 1];
        if (a.token != GL_POLYGON_TOKEN || b.token != GL_POLYGON_TOKEN || a.v.size() != 3 ||
            b.v.size() != 3 || !same(a.v[0], b.v[0]) || !same(a.v[2], b.v[1])) {
            return {};
        }
        quads.push_back({GL_POLYGON_TOKEN, {a.v[0], a.v[1], a.v[2], b.v[2]}});
    }
    return quads;
}

// Converting bound to float may round it up, so the loop steps down one float at a time until the
// value is strictly below bound. For example, float(0.1) is 0.100000001490116, which is not below
// 0.1, so one step gives 0.0999999940395.
float float_below(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) >= bound) {
        f = std::nextafter(f, -1.0e30f);
    }
    return f;
}

// A bound that is exactly a float, such as 0.5, still steps once, because the result must be
// strictly above it.
float float_above(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) <= bound) {
        f = std::nextafter(f, 1.0e30f);
    }
    return f;
}

int rand_next(uint32_t& state)
{
    // This is a linear congruential step modulo 2^32 through unsigned wraparound. Bits 16 to 30
    // give 0..32767. From state 1 the state becomes 2745024, and 2745024 >> 16 = 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

std::vector<int> rand_sequence(int count)
{
    std::vector<int> values;
    // Every call starts again from state 1, so shorter sequences are prefixes of longer ones. A
    // count of 0 or less gives an empty list.
    uint32_t state = 1;
    for (int n = 0; n < count; ++n) {
        values.push_back(rand_next(state));
    }
    return values;
}

Mat4 to_mat4(const std::array<float, 16>& m)
{
    Mat4 r{};
    for (int k = 0; k < 16; ++k) {
        r[static_cast<size_t>(k)] = m[static_cast<size_t>(k)];
    }
    return r;
}

// Both inputs and the result are column-major, with element (row, col) at col * 4 + row. The
// product applies b to a column vector first, then a.
Mat4 mat_mul(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // Row row of a times column col of b.
                sum += a[static_cast<size_t>(k * 4 + row)] * b[static_cast<size_t>(col * 4 + k)];
            }
            r[static_cast<size_t>(col * 4 + row)] = sum;
        }
    }
    return r;
}

Mat4 translation(double x, double y, double z)
{
    // The translation goes in elements 12 to 14, the fourth column.
    Mat4 r{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return r;
}

// The projection, viewport and depth range are read from GL at the time of the call, and mv comes
// from the caller. The point goes through projection * mv, is divided by w, and NDC -1..1 is
// mapped onto the viewport and depth range. Under set_wide_projection with depth range 0..1, eye
// (0, 0, 0) gives window (320, 240, 0.5).
std::array<double, 3> to_window(const Mat4& mv, double x, double y, double z)
{
    std::array<float, 16> pf{};
    glGetFloatv(GL_PROJECTION_MATRIX, pf.data());
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    const Mat4 m = mat_mul(to_mat4(pf), mv);
    double c[4] = {};
    const double in[4] = {x, y, z, 1.0};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            c[row] += m[static_cast<size_t>(k * 4 + row)] * in[k];
        }
    }
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    return {vp[0] + (nx + 1.0) * 0.5 * vp[2], vp[1] + (ny + 1.0) * 0.5 * vp[3],
            range[0] + (nz + 1.0) * 0.5 * (range[1] - range[0])};
}

std::string matrix_mismatch(const Mat4& got, const Mat4& want, double tolerance,
                            double translation_tolerance)
{
    std::ostringstream out;
    for (size_t k = 0; k < 16; ++k) {
        // Every differing element is listed, not just the first. The negated comparison also
        // counts a NaN difference as a mismatch.
        const double allowed = k >= 12 && k <= 14 ? translation_tolerance : tolerance;
        if (!(std::fabs(got[k] - want[k]) <= allowed)) {
            out << "element " << k << " is " << got[k] << ", expected " << want[k] << "; ";
        }
    }
    return out.str();
}

std::string matrix_mismatch(const Mat4& got, const Mat4& want, double tolerance)
{
    return matrix_mismatch(got, want, tolerance, tolerance);
}

// The diffuse term of each light is max(0, n·L). The red channel of the plus run is max(0, n.x),
// and that of the minus run is max(0, -n.x). Their difference is n.x, and the same holds for green
// with y and blue with z. Vertices are paired by index, up to the shorter list.
std::vector<std::array<double, 3>> capture_eye_normals(const std::function<void()>& draw,
                                                       int float_capacity)
{
    set_axis_lights(1.0f);
    const auto plus = capture_feedback(draw, float_capacity);
    set_axis_lights(-1.0f);
    const auto minus = capture_feedback(draw, float_capacity);
    clear_axis_lights();
    std::vector<std::array<double, 3>> normals;
    for (size_t p = 0; p < plus.size() && p < minus.size(); ++p) {
        for (size_t v = 0; v < plus[p].v.size() && v < minus[p].v.size(); ++v) {
            const FeedbackVertex& a = plus[p].v[v];
            const FeedbackVertex& b = minus[p].v[v];
            normals.push_back({double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b});
        }
    }
    return normals;
}

// Light positions are transformed by the modelview current at glLightfv, so loading the identity
// places the lights in eye space. The push and pop keep the caller's matrix. A w of 0 makes each
// light directional.
void set_axis_lights(float sign)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_COLOR_MATERIAL);
    // Black ambient, specular and emission with white diffuse leave only the diffuse term in the
    // colour. With two-sided lighting off, the front material lights every face.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    for (int k = 0; k < 8; ++k) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
    }
    for (int axis = 0; axis < 3; ++axis) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + axis);
        float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        colour[axis] = 1.0f;
        direction[axis] = sign;
        glLightfv(light, GL_AMBIENT, black);
        glLightfv(light, GL_DIFFUSE, colour);
        glLightfv(light, GL_SPECULAR, black);
        glLightfv(light, GL_POSITION, direction);
        glEnable(light);
    }
    glPopMatrix();
    // GL_NORMALIZE rescales normals after the modelview, so a scaled modelview does not change the
    // measured direction.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
}

// Only the enables are undone. The material, the light model and the light parameters stay as
// set_axis_lights left them.
void clear_axis_lights()
{
    for (int axis = 0; axis < 3; ++axis) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + axis));
    }
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
}

std::array<double, 3> matrix_axis(const std::array<float, 16>& m, int column)
{
    const size_t c = static_cast<size_t>(column) * 4;
    // Column 3 of a GL matrix holds its translation instead of an axis.
    return {m[c], m[c + 1], m[c + 2]};
}

std::string normals_mismatch(const std::vector<std::array<double, 3>>& normals,
                             const std::array<double, 3>& direction, double tolerance)
{
    for (size_t n = 0; n < normals.size(); ++n) {
        const std::array<double, 3>& v = normals[n];
        for (size_t r = 0; r < 3; ++r) {
            // The search stops at the first normal that differs. An empty list passes, and a NaN
            // component fails.
            if (!(std::fabs(v[r] - direction[r]) <= tolerance)) {
                std::ostringstream out;
                out << "normal " << n << " is (" << v[0] << ", " << v[1] << ", " << v[2]
                    << "), expected (" << direction[0] << ", " << direction[1] << ", "
                    << direction[2] << ")";
                return out.str();
            }
        }
    }
    return "";
}

void set_wide_projection()
{
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Eye x from -1000..1000 spans 640 pixels, 3.125 eye units per pixel. The modelview is also
    // reset to the identity.
    glOrtho(-1000.0, 1000.0, -750.0, 750.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::string vertex_mismatch(const FeedbackVertex& v, const Mat4& mv, const ObjectVertex& e)
{
    const std::array<double, 3> w = to_window(mv, e.x, e.y, e.z);
    // Only place and s, t are checked. Colour, p and q are not, and s, t are compared without
    // dividing by q.
    const bool place = std::fabs(v.x - w[0]) < 0.01 && std::fabs(v.y - w[1]) < 0.01 &&
                       std::fabs(v.z - w[2]) < 1e-5;
    const bool coord = std::fabs(v.s - e.s) < 1e-5 && std::fabs(v.t - e.t) < 1e-5;
    if (place && coord) {
        return "";
    }
    std::ostringstream out;
    out << "object (" << e.x << ", " << e.y << ", " << e.z << ") tex (" << e.s << ", " << e.t
        << ") expected window (" << w[0] << ", " << w[1] << ", " << w[2] << "), got ("
        << v.x << ", " << v.y << ", " << v.z << ") tex (" << v.s << ", " << v.t << ")";
    return out.str();
}

// The token is not checked. Vertices are numbered from 1 in the message.
std::string primitive_mismatch(const FeedbackPrimitive& p, const Mat4& mv,
                               const std::vector<ObjectVertex>& want)
{
    if (p.v.size() != want.size()) {
        return std::to_string(p.v.size()) + " vertices, expected " + std::to_string(want.size());
    }
    for (size_t k = 0; k < want.size(); ++k) {
        const std::string wrong = vertex_mismatch(p.v[k], mv, want[k]);
        if (!wrong.empty()) {
            return "vertex " + std::to_string(k + 1) + ": " + wrong;
        }
    }
    return "";
}
