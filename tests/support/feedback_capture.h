// GL feedback mode for the effect tests: runs a drawing step with rendering switched to
// feedback and returns the primitives GL actually received, in window coordinates or,
// under an orthographic projection that maps them straight back, in eye space. Also the
// floats either side of a decimal time bound, the shared random sequence, and the small
// matrix arithmetic the tests need to predict and compare what GL received.
#pragma once
#include <GL/gl.h>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FeedbackVertex {
    float x, y, z;     // window coordinates (eye space from capture_eye_feedback)
    float r, g, b, a;  // colour after lighting
    float s, t, p, q;  // texture coordinates (Mesa reports them without texture generation)
};

// One primitive as GL produced it: a point (1 vertex), a line (2) or a polygon (3 or more).
struct FeedbackPrimitive {
    GLenum token;  // GL_POINT_TOKEN, GL_LINE_TOKEN, GL_POLYGON_TOKEN, ...
    std::vector<FeedbackVertex> v;
};

constexpr int FEEDBACK_CAPACITY = 1 << 20;  // floats: room for any one effect's frame

// Runs draw in GL_FEEDBACK mode (GL_3D_COLOR_TEXTURE) with room for float_capacity floats
// and returns the primitives in the order GL produced them, in window coordinates. Fails
// the test on overflow or an unknown token; pass-through markers are skipped.
std::vector<FeedbackPrimitive> capture_feedback(const std::function<void()>& draw,
                                                int float_capacity = FEEDBACK_CAPACITY);

std::vector<FeedbackPrimitive> parse_feedback(const std::vector<float>& buffer, int used);

constexpr float EYE_FEEDBACK_DEPTH = 1000.0f;  // eye z from -1000 to 1000 is kept unclipped

// As capture_feedback, but under an orthographic projection over a 640x480 viewport that
// maps window coordinates one to one back to eye space (x in -320..320, y in -240..240),
// so the vertices come back as the effect placed them in front of the camera; texture
// coordinates are divided by q. The caller's projection and viewport are restored.
std::vector<FeedbackPrimitive> capture_eye_feedback(const std::function<void()>& draw,
                                                    int float_capacity = FEEDBACK_CAPACITY);

// The show sends each quad as the two triangles (1, 2, 3) and (1, 3, 4) of its corners
// (core/quad_triangles.h), which feedback returns unchanged when nothing is clipped; this
// puts the four corners back in the order they were given. Returns an empty list if the
// primitives do not pair up that way.
std::vector<FeedbackPrimitive> quads_from_triangles(const std::vector<FeedbackPrimitive>& prims);

// The float just below and just above a decimal time bound, as the show's clock can hold it.
float float_below(double bound);
float float_above(double bound);

// The shared random sequence computed here from its recurrence, independent of the code
// under test. rand_next steps state and returns the value drawn; rand_sequence element n
// (from 0) is the (n + 1)th value drawn from the start state 1.
int rand_next(uint32_t& state);
std::vector<int> rand_sequence(int count);

using Mat4 = std::array<double, 16>;  // column-major, as GL stores matrices

Mat4 to_mat4(const std::array<float, 16>& m);
Mat4 mat_mul(const Mat4& a, const Mat4& b);
Mat4 translation(double x, double y, double z);
// Window x, y, z of an object-space point under modelview mv and the current projection
// and viewport.
std::array<double, 3> to_window(const Mat4& mv, double x, double y, double z);

// Empty when every element of got is within tolerance of want (translation_tolerance for
// the translation column, elements 12 to 14); otherwise the elements that differ.
std::string matrix_mismatch(const Mat4& got, const Mat4& want, double tolerance,
                            double translation_tolerance);
std::string matrix_mismatch(const Mat4& got, const Mat4& want, double tolerance);

// Eye-space normals of every vertex that draw sends, in feedback order, as GL's lighting
// sees them: three coloured lights along the eye axes, once facing each way, with
// GL_NORMALIZE on so only directions are compared. The draw must send the same geometry
// on both runs.
std::vector<std::array<double, 3>> capture_eye_normals(const std::function<void()>& draw,
                                                       int float_capacity = FEEDBACK_CAPACITY);

void set_axis_lights(float sign);
void clear_axis_lights();

// Column (0 x, 1 y, 2 z) of a GL matrix: where that object axis points in eye space.
std::array<double, 3> matrix_axis(const std::array<float, 16>& m, int column);

// Empty when every normal is within tolerance of direction in each component; otherwise
// the first that is not.
std::string normals_mismatch(const std::vector<std::array<double, 3>>& normals,
                             const std::array<double, 3>& direction, double tolerance);

// An orthographic projection wide enough that nothing an effect sends is clipped, so
// feedback returns every primitive whole: eye x in -1000..1000, y in -750..750, z in
// -1000..1000 over the whole 640x480 viewport.
void set_wide_projection();

// A vertex as an effect sends it: object-space place and texture coordinates.
struct ObjectVertex {
    double x, y, z, s, t;
};

// Empty when v is object vertex e under mv, within 0.01 pixel and 1e-5 in depth and
// texture space; otherwise what differs.
std::string vertex_mismatch(const FeedbackVertex& v, const Mat4& mv, const ObjectVertex& e);

// Empty when primitive p has exactly the vertices want, in that order, each as
// vertex_mismatch accepts it; otherwise what differs first.
std::string primitive_mismatch(const FeedbackPrimitive& p, const Mat4& mv,
                               const std::vector<ObjectVertex>& want);
