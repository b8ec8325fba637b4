// Rippling cube lattice: the phase table at its bounds, the wave sizes, the transform
// of every cube, the faces GL receives (mirrored where a size is negative) and the state
// the lattice leaves as it found it.
#include "core/effects/cube_field.h"
#include "core/clock.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>

namespace {

class CubeField : public GlTest {};

// Transform of cube (i, j, k) as the lattice should build it.
Mat4 expected_cube_transform(float z_distance, float phase, float time, int i, int j, int k,
                             float size)
{
    // Builds the expected matrix on GL's own modelview stack and reads it back, so it overwrites
    // the current modelview and leaves GL_MODELVIEW selected. With GL's post-multiplication a
    // vertex is scaled first, then moved to its lattice slot 0.4 apart, then turned by the two
    // time rotations and the phase roll, then pushed to z_distance.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, z_distance);
    glRotatef(20.0f * phase, 0.0f, 0.0f, 1.0f);
    glRotatef(25.0f * time, 1.0f, 0.0f, 0.0f);
    glRotatef(25.0f * time, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.4f * static_cast<float>(i), 0.4f * static_cast<float>(j),
                 0.4f * static_cast<float>(k));
    glScalef(size, size, size);
    return to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
}

double wave_size(int i, int j, int k, double p)
{
    return 0.075 * (std::cos(i + p) + std::sin(j + 0.5 + p) + std::sin(k + p));
}

// Texture coordinates s, t come before the position here; the loop below reorders them into
// ObjectVertex.
struct FaceVertex { double s, t, x, y, z; };
struct Face { double nx, ny, nz; FaceVertex v[4]; };
// One normal and four corners per face, each coordinate ±1, listed in the order the quads of one
// cube are expected from feedback.
const Face CUBE_FACES[6] = {
    {0, 0, 1, {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
    {0, 0, -1, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {0, 1, 0, {{0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1}}},
    {0, -1, 0, {{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
    {1, 0, 0, {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
    {-1, 0, 0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
};

}  // namespace

TEST_F(CubeField, PhaseFollowsTheTableAndHoldsStillInItsGap)
{
    // before is written to cube_field_phase ahead of the draw, so a case can tell a recomputed
    // phase from a kept one.
    struct Case { float time; float before; float expected; };
    const float held = 123.0f;
    // Each bound is probed one float below and above it: the rate changes across the first bounds,
    // and between 145.37 and 152.13 the phase keeps whatever it held.
    const Case cases[] = {
        {100.0f, held, 5.0f * 100.0f},
        {float_below(131.87), held, 5.0f * float_below(131.87)},
        {float_above(131.87), held, 2.5f * float_above(131.87)},
        {float_below(135.22), held, 2.5f * float_below(135.22)},
        {float_above(135.22), held, 6.0f * float_above(135.22)},
        {float_below(138.6), held, 6.0f * float_below(138.6)},
        {float_above(138.6), held, 4.0f * float_above(138.6)},
        {float_below(142.0), held, 4.0f * float_below(142.0)},
        {142.0f, held, 5.0f * 142.0f},
        {float_below(145.37), held, 5.0f * float_below(145.37)},
        {float_above(145.37), held, held},
        {float_below(152.13), held, held},
        {150.0f, 0.0f, 0.0f},  // a first call inside the gap keeps the start value
        {float_above(152.13), held, 5.0f * float_above(152.13)},
    };
    // A one-pixel viewport for the draws; the 640x480 one is put back at the end.
    glViewport(0, 0, 1, 1);
    for (const Case& c : cases) {
        demo_time = c.time;
        cube_field_phase = c.before;
        draw_cube_field(-8.0f);
        // Exact comparison, so the lattice must form the same float product as the expectation.
        EXPECT_EQ(cube_field_phase, c.expected) << "t " << c.time;
    }
    glViewport(0, 0, 640, 480);
}

TEST_F(CubeField, SizesFollowTheThreeWavesAndTheMatrixIsTheLastCubes)
{
    glViewport(0, 0, 1, 1);
    // 3 s and 133 s fall in parts of the table with different rates.
    for (float time : {3.0f, 133.0f}) {
        for (float z_distance : {-8.0f, -3.0f}) {
            demo_time = time;
            draw_cube_field(z_distance);
            // Read after the draw, since the sizes are derived from the phase that draw computed.
            const double p = cube_field_phase;
            // Lattice indices run -5 to 4; the +5 maps them onto cube_sizes[0..9], 1000 cubes in
            // all.
            for (int i = -5; i <= 4; ++i) {
                for (int j = -5; j <= 4; ++j) {
                    for (int k = -5; k <= 4; ++k) {
                        ASSERT_FLOAT_EQ(cube_sizes[i + 5][j + 5][k + 5],
                                        static_cast<float>(wave_size(i, j, k, p)))
                            << i << ", " << j << ", " << k << " t " << time;
                    }
                }
            }
            // Read before expected_cube_transform, which overwrites the modelview matrix.
            const Mat4 got = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
            const Mat4 want = expected_cube_transform(z_distance, cube_field_phase, time, 4, 4, 4,
                                                      cube_sizes[9][9][9]);
            EXPECT_EQ(matrix_mismatch(got, want, 1e-5), "") << "t " << time;
        }
    }
    glViewport(0, 0, 640, 480);
}

TEST_F(CubeField, SendsEveryCubeWithItsFacesAndMirrorsNegativeSizes)
{
    // The counts below assume every cube reaches feedback whole.
    set_wide_projection();
    demo_time = 7.0f;
    const auto draw = [] { draw_cube_field(-8.0f); };
    const auto polygons = capture_feedback(draw, 1000000);
    // Six quads per cube, each reaching GL as two triangles that pair up into the quad sent.
    ASSERT_EQ(polygons.size(), 1000u * 12u);
    const auto quads = quads_from_triangles(polygons);
    ASSERT_EQ(quads.size(), 1000u * 6u) << "triangles that do not pair into quads";
    // Six faces times the six vertices of their two triangles per cube.
    const auto normals = capture_eye_normals(draw, 1000000);
    ASSERT_EQ(normals.size(), 1000u * 36u);

    int negative = 0;
    // n walks the captured quads in i, j, k order with faces in CUBE_FACES order, so this nesting
    // must match the lattice's draw order.
    size_t n = 0;
    for (int i = -5; i <= 4; ++i) {
        for (int j = -5; j <= 4; ++j) {
            for (int k = -5; k <= 4; ++k) {
                const float size = cube_sizes[i + 5][j + 5][k + 5];
                negative += size < 0.0f ? 1 : 0;
                const Mat4 mv = expected_cube_transform(-8.0f, cube_field_phase, demo_time, i, j,
                                                        k, size);
                for (const Face& face : CUBE_FACES) {
                    // GL's normal is the inverse transpose: the face's own direction turned by
                    // the cube's rotation, flipped inward when the size is negative.
                    double eye[3] = {};
                    // The upper 3x3 of mv is R*size; mv[r], mv[4+r], mv[8+r] are its columns, so
                    // dividing by size squared gives R*n/size. With size -0.1 that is -10 R*n,
                    // pointing inward.
                    const double size_squared = double(size) * size;
                    for (int r = 0; r < 3; ++r) {
                        eye[r] = (mv[static_cast<size_t>(r)] * face.nx +
                                  mv[static_cast<size_t>(4 + r)] * face.ny +
                                  mv[static_cast<size_t>(8 + r)] * face.nz) / size_squared;
                    }
                    const double length =
                        std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
                    std::vector<ObjectVertex> corners;
                    for (const FaceVertex& e : face.v) {
                        corners.push_back({e.x, e.y, e.z, e.s, e.t});
                    }
                    ASSERT_EQ(primitive_mismatch(quads[n], mv, corners), "")
                        << "cube " << i << ", " << j << ", " << k;
                    // All six vertices of the face's two triangles carry its normal.
                    const auto first = normals.begin() + static_cast<std::ptrdiff_t>(n * 6);
                    ASSERT_EQ(normals_mismatch({first, first + 6},
                                               {eye[0] / length, eye[1] / length, eye[2] / length},
                                               2e-3), "")
                        << "cube " << i << ", " << j << ", " << k << " size " << size;
                    ++n;
                }
            }
        }
    }
    // The fixture time gives both signs, so the mirrored case was seen.
    EXPECT_GT(negative, 0);
    // At least one cube must keep a positive size as well.
    EXPECT_LT(negative, 1000);
}

TEST_F(CubeField, DrawsWithTheCallersStateAndChangesNone)
{
    struct Case { bool on; };
    // One pass with every switch off, one with every switch on; after each pass the draw must
    // leave every switch as it was set.
    for (const Case c : {Case{false}, Case{true}}) {
        const GLenum switches[] = {GL_TEXTURE_2D, GL_LIGHTING, GL_FOG, GL_BLEND, GL_DEPTH_TEST};
        for (GLenum s : switches) {
            c.on ? glEnable(s) : glDisable(s);
        }
        // Only the red component of this colour is checked after the draw.
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        demo_time = 120.0f;
        draw_cube_field(-8.0f);
        for (GLenum s : switches) {
            EXPECT_EQ(glIsEnabled(s), c.on ? GL_TRUE : GL_FALSE) << "switch " << s;
        }
        const auto colour = read_floats4(GL_CURRENT_COLOR);
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        if (!c.on) {
            // Unlit and untextured: the lattice in the middle of the frame has the current
            // colour, and nothing cleared what was there before.
            const auto centre = read_pixel(320, 240);
            // 0.25 and 0.75 of 255 give 63.75 and 191.25, hence 64 and 191 within one step.
            EXPECT_NEAR(centre[0], 64, 1);
            EXPECT_NEAR(centre[2], 191, 1);
            // A corner pixel still holds the black clear value, which the draw must not have
            // cleared.
            EXPECT_EQ(read_pixel(2, 2)[0], 0);
        }
    }
}
