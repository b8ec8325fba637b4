// Scrolling landscape: the random hills table, the per-call scroll, the camera's
// rotation table and fog window at their time bounds, and the triangles sent to GL.
#include "core/effects/demo_rand.h"
#include "core/effects/terrain.h"
#include "core/clock.h"
#include "core/textures/texture.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>

namespace {

class Terrain : public GlTest {};

// What the camera should be at time t: the rotation table, then the scroll translation.
Mat4 expected_terrain_view(float time, float scroll)
{
    // The bounds are compared in double, so a clock value such as float_above(91.35) falls on the
    // same side of 91.35 as it does in the code under test.
    const double t = time;
    // The matrix is built on GL's own modelview stack, so the rotations compose exactly as GL
    // composes them. This overwrites the current modelview, so callers must read the terrain's
    // matrix first.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct Rotation { bool when; double angle; float x, y, z; };
    const Rotation table[] = {
        {t <= 91.35, 25.0, 1, 0, 0},
        {t <= 91.35, 180.0, 0, 1, 0},
        {t > 77.86 && t <= 91.35, (t - 77.86) * 36.0, 0, 1, 0},
        {t > 91.35, 45.0 * std::sin(t - 91.35), 0, 1, 0},
        {true, 22.0, 1, 0, 0},
        {t > 97.86, 45.0 * std::sin(t - 97.86), 0, 1, 0},
        {t > 111.66, 90.0 * std::sin(t - 111.66), 0, 1, 0},
        {t >= 118.34 && t < 199.17, 45.0 * std::sin(t - 118.34), 0, 0, 1},
        {t >= 131.85 && t < 172.46, -45.0 * std::sin(t - 131.85), 0, 1, 0},
    };
    // Rows apply in table order, and each glRotatef post-multiplies. A later row turns inside the
    // frame of the earlier ones, so reordering the table changes the result.
    for (const Rotation& r : table) {
        if (r.when) {
            glRotatef(static_cast<float>(r.angle), r.x, r.y, r.z);
        }
    }
    // The two translations add along the rotated z axis. For example, scroll 3 gives z = 30 - 190
    // = -160.
    glTranslatef(0.0f, -3.0f, scroll * 10.0f);
    glTranslatef(0.0f, 0.0f, -190.0f);
    return to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
}

}  // namespace

TEST(TerrainTable, TakesFourHundredValuesAndFlattensTheBorderColumns)
{
    const std::vector<int> seq = rand_sequence(800);
    demo_rand_state = 1;
    // A second run without resetting the state shows that init_terrain draws fresh values on each
    // call instead of restarting the sequence.
    for (int run = 0; run < 2; ++run) {
        init_terrain();
        for (int row = 0; row < TERRAIN_SIZE; ++row) {
            for (int column = 0; column < TERRAIN_SIZE; ++column) {
                const bool edge = column == 0 || column == TERRAIN_SIZE - 1;
                // The index assumes 20 values per row and 400 per run, read row-major. For
                // example, run 1, row 2, column 3 reads seq[443].
                const int drawn = seq[static_cast<size_t>(run * 400 + row * 20 + column)];
                // A drawn value is consumed even in a border column, where it is replaced by 0.
                // Inner cells get drawn % 5 - 2, which is -2 to 2 for non-negative values.
                const float expected = edge ? 0.0f : static_cast<float>(drawn % 5 - 2);
                ASSERT_EQ(terrain_heights[row][column], expected)
                    << "run " << run << " row " << row << " column " << column;
            }
        }
    }
    // A later run of the start-up continues the sequence: 800 values taken in all.
    EXPECT_EQ(demo_rand(), rand_sequence(801)[800]);
}

TEST(TerrainTable, FirstValuesOfTheSequenceLandInRowZero)
{
    // 41, 18467, 6334, 26500, 19169: the first values from the start state 1.
    demo_rand_state = 1;
    init_terrain();
    EXPECT_EQ(terrain_heights[0][0], 0.0f);   // 41 drawn, then cleared as a border
    EXPECT_EQ(terrain_heights[0][1], 0.0f);   // 18467 mod 5 = 2
    EXPECT_EQ(terrain_heights[0][2], 2.0f);   // 6334 mod 5 = 4
    EXPECT_EQ(terrain_heights[0][3], -2.0f);  // 26500 mod 5 = 0
    EXPECT_EQ(terrain_heights[0][4], 2.0f);   // 19169 mod 5 = 4
}

TEST_F(Terrain, ScrollStepsOncePerCallAndWrapsBeforeTheTranslation)
{
    const float at_21 = 21.0f - 0.02f;
    // Adding the step must land on exactly 21.0f, so the wrap case below is tested at equality.
    ASSERT_EQ(at_21 + 0.02f, 21.0f);
    struct Case { float time; float before; float after; };
    // Before 91.32 the step is time × 0.0001; after it, 0.02. Reaching 21 subtracts 19: 20.98 +
    // 0.02 gives 2, and 20.995 gives 2.015, while 20.5 only steps to 20.52.
    const Case cases[] = {
        {10.0f, 0.0f, 10.0f * 0.0001f},
        {float_below(91.32), 5.0f, 5.0f + float_below(91.32) * 0.0001f},
        {float_above(91.32), 5.0f, 5.0f + 0.02f},
        {100.0f, at_21, 2.0f},
        {100.0f, 20.5f, 20.52f},
        {100.0f, 20.995f, 20.995f + 0.02f - 19.0f},
    };
    for (const Case& c : cases) {
        demo_time = c.time;
        terrain_scroll = c.before;
        draw_terrain();
        EXPECT_FLOAT_EQ(terrain_scroll, c.after) << "t " << c.time << " from " << c.before;
        // The camera only rotates, so the distance to the second copy's origin shows the
        // translation that was issued: (0, -3, scroll x 10 - 190).
        const auto m = read_matrix(GL_MODELVIEW_MATRIX);
        // The translation column of the modelview holds the origin in eye space. Rotations keep
        // lengths, so its length equals that of (0, -3, z).
        const double issued = std::sqrt(double(m[12]) * m[12] + double(m[13]) * m[13] +
                                        double(m[14]) * m[14]);
        // For example, after = 2 gives z = -170, so the expected length is sqrt(9 + 28900).
        const double z = c.after * 10.0 - 190.0;
        EXPECT_NEAR(issued, std::sqrt(9.0 + z * z), 1e-3) << "t " << c.time;
    }
}

TEST_F(Terrain, CameraFollowsTheRotationTableAtEveryBound)
{
    const float times[] = {
        0.0f, 50.0f, float_below(77.86), float_above(77.86), float_below(91.35),
        float_above(91.35), float_above(97.86), float_above(111.66), float_below(118.34),
        float_above(118.34), float_below(131.85), float_above(131.85), float_below(172.46),
        float_above(172.46), float_below(199.17), float_above(199.17), 230.0f,
    };
    for (float time : times) {
        demo_time = time;
        // draw_terrain steps terrain_scroll. The expectation is built from the stepped value.
        terrain_scroll = 3.0f;
        draw_terrain();
        // This read must come before expected_terrain_view, which reloads the modelview.
        const Mat4 got = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
        const Mat4 want = expected_terrain_view(time, terrain_scroll);
        EXPECT_EQ(matrix_mismatch(got, want, 1e-5, 1e-3), "") << "t " << time;
    }
}

TEST_F(Terrain, FogIsPulledInOnlyInsideItsWindow)
{
    struct Case { float time; bool inside; };
    const Case cases[] = {
        {float_below(104.89), false}, {float_above(104.89), true}, {108.89f, true},
        {float_below(112.89), true},  {float_above(112.89), false},
    };
    for (const Case& c : cases) {
        // Seeding the fog range with 77 and 88 makes an untouched range visible outside the
        // window.
        glFogf(GL_FOG_START, 77.0f);
        glFogf(GL_FOG_END, 88.0f);
        demo_time = c.time;
        draw_terrain();
        float start = 0.0f;
        float end = 0.0f;
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        // For example, at 108.89 the value of into is 4, giving start 6 and end 35 - 11.25 =
        // 23.75.
        const double into = double(c.time) - 104.89;
        EXPECT_NEAR(start, c.inside ? 10.0 - into : 77.0, 1e-4) << "t " << c.time;
        EXPECT_NEAR(end, c.inside ? 35.0 - into * 2.8125 : 88.0, 1e-4) << "t " << c.time;
    }
}

TEST_F(Terrain, SendsTwoCopiesOfTheCellTableFacingUp)
{
    demo_rand_state = 1;
    init_terrain();
    set_wide_projection();
    demo_time = 50.0f;
    terrain_scroll = 4.0f;
    const auto polygons = capture_feedback(draw_terrain, 200000);
    // After the draw, the modelview is the second copy's matrix. The first copy was drawn before
    // the extra -190 translation, so it is rebuilt by translating back 190.
    const Mat4 second = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
    const Mat4 first = mat_mul(second, translation(0.0, 0.0, 190.0));
    // The expected count is 2 copies × 19 × 19 cells × 2 triangles.
    ASSERT_EQ(polygons.size(), 2u * 361u * 2u);

    const auto h = [](int i, int j) { return double(terrain_heights[i][j]); };
    size_t n = 0;
    for (int copy = 0; copy < 2; ++copy) {
        const Mat4& mv = copy == 0 ? first : second;
        // Cells are centred on multiples of 10 from -100 to 80, with corners 5 either side.
        for (int a = -10; a <= 8; ++a) {
            for (int b = -10; b <= 8; ++b) {
                const double x0 = 10 * a - 5, x1 = 10 * a + 5, z0 = 10 * b - 5, z1 = 10 * b + 5;
                // p and q run from 0 to 18, and the +1 corners reach row and column 19 of the
                // height table.
                const int p = a + 10, q = b + 10;
                const ObjectVertex v1{x0, h(p, q), z0, 0, 0}, v2{x0, h(p, q + 1), z1, 0, 1},
                    v3{x1, h(p + 1, q + 1), z1, 1, 1}, v4{x1, h(p + 1, q), z0, 1, 0};
                // Each cell is sent as two triangles, corners (1, 2, 3) and (3, 4, 1).
                const std::vector<ObjectVertex> triangles[2] = {{v1, v2, v3}, {v3, v4, v1}};
                for (int k = 0; k < 2; ++k) {
                    ASSERT_EQ(primitive_mismatch(polygons[n++], mv, triangles[k]), "")
                        << "copy " << copy << " cell " << a << ", " << b << " triangle " << k + 1;
                }
            }
        }
    }

    // Every normal is the grid's up axis, in eye space the camera's second column.
    const auto normals = capture_eye_normals(draw_terrain, 200000);
    // Each cell sends two triangles of three vertices, so there are 6 normals per cell.
    ASSERT_EQ(normals.size(), 2u * 361u * 6u);
    // Column 1 of the modelview is the object's y axis expressed in eye space.
    const auto axis = matrix_axis(read_matrix(GL_MODELVIEW_MATRIX), 1);
    EXPECT_EQ(normals_mismatch(normals, axis, 1e-3), "");
}

TEST_F(Terrain, ClearsTheFrameBindsByTimeAndLeavesOnlyTexturingOff)
{
    GLuint names[2] = {};
    glGenTextures(2, names);
    base_textures[1].gl_name_plus_one = names[0] + 1;  // "data/intro/land.jpg"
    base_textures[2].gl_name_plus_one = names[1] + 1;  // "data/landskap.jpg"
    struct Case { float time; GLuint bound; };
    // Before 91.35 the texture from names[1] is bound; from just above it, the one from names[0].
    const Case cases[] = {{float_below(91.35), names[1]}, {float_above(91.35), names[0]}};
    for (const Case& c : cases) {
        // These are re-enabled before each draw, to show which states draw_terrain leaves as they
        // were.
        glEnable(GL_LIGHTING);
        glEnable(GL_FOG);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        set_wide_projection();
        // Something drawn earlier in the frame, which the landscape's clear wipes out.
        glDisable(GL_LIGHTING);
        glColor3f(1.0f, 0.0f, 0.0f);
        glRectf(-1000.0f, -750.0f, 1000.0f, 750.0f);
        glEnable(GL_LIGHTING);
        // The hills land in one corner pixel; the rest of the frame shows the clear.
        glViewport(0, 0, 1, 1);
        demo_time = c.time;
        draw_terrain();
        glViewport(0, 0, 640, 480);
        const auto pixel = read_pixel(320, 240);
        // Red 0 and blue 255 at the centre mean the earlier red rectangle was cleared away.
        EXPECT_EQ(pixel[0], 0) << "t " << c.time;
        EXPECT_EQ(pixel[2], 255) << "t " << c.time;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), c.bound) << "t " << c.time;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_FOG));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
    // Emptying the entries again keeps these names from reaching later tests that read
    // base_textures.
    base_textures[1].gl_name_plus_one = 0;
    base_textures[2].gl_name_plus_one = 0;
    glDeleteTextures(2, names);
}
