// Quad spiral: all hundred squares sent from the table, each step taken in the frame
// turned by the squares before it, the matrix left behind, and blending switched off.
#include "core/effects/quad_spiral.h"
#include "core/clock.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <GL/glu.h>
#include <cmath>

namespace {

class QuadSpiral : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

/// \brief At t = 0 nothing turns: square i is the table square (in its vertex and
/// texture-coordinate order) centred on the running sum of (2 cos j, 2 sin j) at depth
/// -50 + 0.05 i (i + 1); all hundred are sent, those behind the viewer too.
TEST_F(QuadSpiral, UnturnedSquaresFollowAFixedCurve)
{
    demo_time = 0.0f;
    const auto squares = quads_from_triangles(capture_eye_feedback([] { draw_quad_spiral(); }));
    ASSERT_EQ(squares.size(), 100u);
    struct Corner {
        float x, y, s, t;
    } corners[] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    double cx = 0.0, cy = 0.0;
    for (int i = 0; i < 100; ++i) {
        cx += 2.0 * std::cos(i);
        cy += 2.0 * std::sin(i);
        const double z = -50.0 + 0.05 * i * (i + 1);
        for (int k = 0; k < 4; ++k) {
            const FeedbackVertex& v = squares[i].v[k];
            EXPECT_NEAR(v.x, cx + corners[k].x, 2e-3) << "square " << i << " vertex " << k;
            EXPECT_NEAR(v.y, cy + corners[k].y, 2e-3) << "square " << i << " vertex " << k;
            EXPECT_NEAR(v.z, z, 2e-2) << "square " << i;
            EXPECT_FLOAT_EQ(v.s, corners[k].s);
            EXPECT_FLOAT_EQ(v.t, corners[k].t);
        }
    }
}

/// \brief Square i is turned by (i + 1) x 10 t degrees, and the last square's frame stays
/// current; blending is off afterwards whatever it was before.
TEST_F(QuadSpiral, TurnsGrowAlongTheSpiral)
{
    for (bool blend_before : {true, false}) {
        blend_before ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        demo_time = 3.7f;
        const double step = 10.0 * 3.7f * M_PI / 180.0;
        const auto squares = quads_from_triangles(capture_eye_feedback([] { draw_quad_spiral(); }));
        ASSERT_EQ(squares.size(), 100u);
        for (int i : {0, 1, 17, 99}) {
            // Edge from vertex 1 to vertex 2 is (0, 2) in the square's own frame.
            const double ex = squares[i].v[1].x - squares[i].v[0].x;
            const double ey = squares[i].v[1].y - squares[i].v[0].y;
            const double turn = (i + 1) * step;
            EXPECT_NEAR(ex, -2.0 * std::sin(turn), 2e-3) << "square " << i;
            EXPECT_NEAR(ey, 2.0 * std::cos(turn), 2e-3) << "square " << i;
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));

        const auto m = read_matrix(GL_MODELVIEW_MATRIX);
        const double last_turn = 100 * step;
        EXPECT_NEAR(m[0], std::cos(last_turn), 1e-3);
        EXPECT_NEAR(m[1], std::sin(last_turn), 1e-3);
        EXPECT_NEAR(m[14], -50.0 + 0.05 * 99 * 100, 1e-3);
    }
}

/// \brief Drawn over a dark frame with the caller's additive blend function, the squares
/// in front of the viewer add to the picture instead of covering it.
TEST_F(QuadSpiral, BlendsOverTheFrame)
{
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.25f, 0.0f, 0.0f, 1.0f);
    demo_time = 0.0f;
    draw_quad_spiral();
    // Square 0 lies at (2, 0, -50) unturned; its centre projects right of the middle.
    GLdouble mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, -50, 1};
    GLdouble pr[16];
    GLint vp[4];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(0, 0, 0, mv, pr, vp, &wx, &wy, &wz);
    const auto p = read_pixel(static_cast<int>(wx), static_cast<int>(wy));
    EXPECT_GE(p[0], 60);   // at least one square's red added
    EXPECT_NEAR(p[2], 128, 2);  // the blue underneath kept
    glEnable(GL_DEPTH_TEST);
}

}  // namespace
