// GL feedback mode for effect tests: runs a drawing step with rendering switched to
// feedback and returns the polygons GL actually received, as window coordinates with
// colour and texture coordinates. Also the small matrix arithmetic the tests need to
// predict those coordinates.
#pragma once
#include <GL/gl.h>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct FeedbackVertex {
    float x, y, z;     // window coordinates
    float r, g, b, a;  // colour after lighting
    float s, t, p, q;  // texture coordinates (Mesa reports them without texture generation)
};

using FeedbackPolygon = std::vector<FeedbackVertex>;

// Runs draw in GL_FEEDBACK mode (GL_3D_COLOR_TEXTURE) with room for float_capacity floats
// and returns the polygons in the order GL produced them. Fails the test on overflow.
template <typename Draw>
std::vector<FeedbackPolygon> capture_feedback(Draw draw, int float_capacity);

std::vector<FeedbackPolygon> parse_feedback(const std::vector<float>& buffer, int used);

// The float just below and just above a decimal time bound, as the show's clock can hold it.
float float_below(double bound);
float float_above(double bound);

// The shared random sequence computed here from its recurrence, independent of the code
// under test: element n (from 0) is the (n + 1)th value drawn from the start state 1.
std::vector<int> rand_sequence(int count);

using Mat4 = std::array<double, 16>;  // column-major, as GL stores matrices

Mat4 to_mat4(const std::array<float, 16>& m);
Mat4 mat_mul(const Mat4& a, const Mat4& b);
Mat4 translation(double x, double y, double z);
// Window x, y, z of an object-space point under modelview mv and the current projection
// and viewport.
std::array<double, 3> to_window(const Mat4& mv, double x, double y, double z);

// Eye-space normals of every vertex that draw sends, in feedback order, as GL's lighting
// sees them: three coloured lights along the eye axes, once facing each way, with
// GL_NORMALIZE on so only directions are compared. The draw must send the same geometry
// on both runs.
template <typename Draw>
std::vector<std::array<double, 3>> capture_eye_normals(Draw draw, int float_capacity);

void set_axis_lights(float sign);
void clear_axis_lights();

// An orthographic projection wide enough that nothing an effect sends is clipped, so
// feedback returns every primitive whole: eye x in -1000..1000, y in -750..750, z in
// -1000..1000 over the whole 640x480 viewport.
void set_wide_projection();

// Empty when v is object point (x, y, z) under mv with texture coordinate (s, t), within
// 0.01 pixel and 1e-5 in texture space; otherwise what differs.
std::string vertex_mismatch(const FeedbackVertex& v, const Mat4& mv, double x, double y,
                            double z, double s, double t);

template <typename Draw>
std::vector<FeedbackPolygon> capture_feedback(Draw draw, int float_capacity)
{
    std::vector<float> buffer(static_cast<std::size_t>(float_capacity));
    glFeedbackBuffer(float_capacity, GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    return parse_feedback(buffer, used);
}

template <typename Draw>
std::vector<std::array<double, 3>> capture_eye_normals(Draw draw, int float_capacity)
{
    set_axis_lights(1.0f);
    const auto plus = capture_feedback(draw, float_capacity);
    set_axis_lights(-1.0f);
    const auto minus = capture_feedback(draw, float_capacity);
    clear_axis_lights();
    std::vector<std::array<double, 3>> normals;
    for (std::size_t p = 0; p < plus.size() && p < minus.size(); ++p) {
        for (std::size_t v = 0; v < plus[p].size() && v < minus[p].size(); ++v) {
            const FeedbackVertex& a = plus[p][v];
            const FeedbackVertex& b = minus[p][v];
            normals.push_back({double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b});
        }
    }
    return normals;
}
