// Scrolling plane: its share of the random sequence, the per-call scroll and its wrap,
// the roll, the flat sheets sent to GL, and the switches it leaves off.
#include "core/effects/demo_rand.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/clock.h"
#include "core/textures/texture.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>

namespace {

// Adds nothing to GlTest, so the tests below run on its context and its start-up state.
class ScrollPlane : public GlTest {};

// Builds, from an identity modelview, the matrix draw_scroll_plane should leave for time t and a
// given scroll offset. It rolls 20 cos t degrees, then 40 sin t + 90 degrees about z, steps 8 back
// with the offset along y, then drops 15. GL does the multiplying, so float rounding matches the
// drawing code. It overwrites the current modelview, so read the drawn matrix before calling it.
// At t = 0 the rolls add to 20 + 90 = 110 degrees.
Mat4 expected_plane_view(double t, float offset)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(static_cast<float>(20.0 * std::cos(t)), 0.0f, 0.0f, 1.0f);
    glRotatef(static_cast<float>(40.0 * std::sin(t) + 90.0), 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, offset, -8.0f);
    // The 15-unit drop comes last: the sheets test takes the frame before it as the first sheet's
    // and the frame after it as the second's.
    glTranslatef(0.0f, -15.0f, 0.0f);
    return to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
}

}  // namespace

TEST(ScrollPlaneTable, TakesTheNext256ValuesAfterTheHillsAndFlattensTheBorders)
{
    const std::vector<int> seq = rand_sequence(657);
    // Reseeding to 1 before init_terrain lines the generator up with seq, so the hills use seq[0]
    // to seq[399] and the plane takes the next 256.
    demo_rand_state = 1;
    init_terrain();
    init_scroll_plane();
    for (int row = 0; row < SCROLL_PLANE_SIZE; ++row) {
        for (int column = 0; column < SCROLL_PLANE_SIZE; ++column) {
            const bool edge = column == 0 || column == SCROLL_PLANE_SIZE - 1;
            // Every cell takes a draw, the border columns too, so the index is 400 + row * 16 +
            // column whatever the column. A draw of 27, for example, gives 27 % 11 - 5 = 0.
            const int drawn = seq[static_cast<size_t>(400 + row * 16 + column)];
            ASSERT_EQ(scroll_plane_heights[row][column],
                      edge ? 0.0f : static_cast<float>(drawn % 11 - 5))
                << "row " << row << " column " << column;
        }
    }
    // 400 + 256 = 656 draws so far, so the next call must return seq[656]; one draw too many or
    // too few would shift it.
    EXPECT_EQ(demo_rand(), seq[656]);
}

TEST_F(ScrollPlane, ScrollStepsOncePerCallAndWrapsBeforeTheTranslation)
{
    // 17 - 0.1 in float steps exactly onto 17.0f, as the assert confirms, so the second case tests
    // the wrap at equality.
    const float to_17 = 17.0f - 0.1f;
    ASSERT_EQ(to_17 + 0.1f, 17.0f);
    struct Case { float before; float after; };
    // Reaching 17 or more takes 15 off: to_17 + 0.1 = 17 gives 2, and 16.95 + 0.1 = 17.05 gives
    // 2.05, while 16.8 steps to 16.9 and stays. Both times give the same step, so it depends on
    // calls, not on demo_time.
    const Case cases[] = {
        {0.0f, 0.1f}, {to_17, 2.0f}, {16.8f, 16.8f + 0.1f}, {16.95f, 16.95f + 0.1f - 15.0f},
    };
    for (const Case& c : cases) {
        for (float time : {0.0f, 2.0f}) {
            demo_time = time;
            scroll_plane_offset = c.before;
            draw_scroll_plane();
            EXPECT_FLOAT_EQ(scroll_plane_offset, c.after) << "from " << c.before;
            // Read before expected_plane_view rebuilds the modelview. The expected matrix uses the
            // wrapped value, so the translation follows the wrap.
            const Mat4 got = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
            const Mat4 want = expected_plane_view(time, c.after);
            EXPECT_EQ(matrix_mismatch(got, want, 1e-5), "") << "t " << time;
        }
    }
    // At t = 0 the picture is rolled by 110 degrees in all.
    demo_time = 0.0f;
    // cos 0 = 1 and sin 0 = 0 give rolls of 20 and 90 degrees. The translations leave the first
    // column as (cos 110°, sin 110°).
    draw_scroll_plane();
    const auto m = read_matrix(GL_MODELVIEW_MATRIX);
    const double roll = 110.0 * M_PI / 180.0;
    EXPECT_NEAR(m[0], std::cos(roll), 1e-6);
    EXPECT_NEAR(m[1], std::sin(roll), 1e-6);
}

TEST_F(ScrollPlane, SendsTwoFlatSheetsWhateverTheHeights)
{
    for (auto& row : scroll_plane_heights) {
        for (float& h : row) {
            h = 5.0f;
        }
    }
    // Heights of 5 and an amplitude of 3 would lift the sheets if they were used; the checks below
    // still want z = 0, and the draw leaves the amplitude at 0.
    scroll_plane_amplitude = 3.0f;
    set_wide_projection();
    demo_time = 1.0f;
    scroll_plane_offset = 4.0f;
    const auto polygons = capture_feedback(draw_scroll_plane, 100000);
    EXPECT_EQ(scroll_plane_amplitude, 0.0f);
    const Mat4 second = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
    // The modelview left behind is the second sheet's frame. The first sheet was drawn before the
    // final 15-unit drop, so its frame is that matrix with the drop undone.
    const Mat4 first = mat_mul(second, translation(0.0, 15.0, 0.0));
    // Each quad reaches GL as two triangles, which pair up into the quads sent.
    ASSERT_EQ(polygons.size(), 2u * 225u * 2u);
    const auto quads = quads_from_triangles(polygons);
    ASSERT_EQ(quads.size(), 2u * 225u) << "triangles that do not pair into quads";
    // Texture step per cell, kept at float precision. Cells a, b from -8 to 6 give 15 x 15 = 225 a
    // sheet, and s reaches 15 x 0.0666 = 0.999.
    const double d = double(0.0666f);
    size_t n = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (int a = -8; a <= 6; ++a) {
            for (int b = -8; b <= 6; ++b) {
                const double s0 = (a + 8) * d, t0 = (b + 8) * d;
                const std::vector<ObjectVertex> corners = {
                    {double(a), double(b), 0.0, s0, t0},
                    {a + 1.0, double(b), 0.0, s0 + d, t0},
                    {a + 1.0, b + 1.0, 0.0, s0 + d, t0 + d},
                    {double(a), b + 1.0, 0.0, s0, t0 + d},
                };
                // Quads arrive in drawing order: the first sheet, then the second, with a outer
                // and b inner.
                ASSERT_EQ(primitive_mismatch(quads[n++], copy == 0 ? first : second, corners), "")
                    << "copy " << copy << " cell " << a << ", " << b;
            }
        }
    }

    // All normals face the viewer along the sheet's own z axis.
    const auto normals = capture_eye_normals(draw_scroll_plane, 100000);
    // Six vertices a quad: two triangles of three.
    ASSERT_EQ(normals.size(), 2u * 225u * 6u);
    // Column 2 of the modelview is the sheet's z axis in eye space.
    const auto axis = matrix_axis(read_matrix(GL_MODELVIEW_MATRIX), 2);
    EXPECT_EQ(normals_mismatch(normals, axis, 1e-3), "");
}

TEST_F(ScrollPlane, LeavesTexturingAndBlendingOffAndItsTextureBound)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // The field stores the GL name plus one, so slot 0 now refers to the generated name; it is set
    // back to 0 and the texture deleted at the end.
    base_textures[0].gl_name_plus_one = name + 1;  // "data/default.jpg"
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    demo_time = 55.0f;
    draw_scroll_plane();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    // Texturing and blending are off afterwards though they were on before; lighting and fog stay
    // as they were.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    base_textures[0].gl_name_plus_one = 0;
    glDeleteTextures(1, &name);
}
