// Environment-mapped tube: the kick window and the scroll wrap, the matrix and switches
// it leaves, the nine cylinders sent, a fresh quadric per start-up without a leak, and
// the sphere-mapped look from inside.
#include "core/effects/tube.h"
#include "core/clock.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <GL/glu.h>
#include <malloc.h>
#include <algorithm>
#include <cmath>

namespace {

class Tube : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        init_tube();
        tube_kick = 0.0f;
        tube_scroll = 0.0f;
        demo_time = 30.0f;
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

/// \brief The kick sets 35 only strictly inside its window and is lowered by 0.05 in the
/// same call; outside it only decays, never below 0; tilt and roll follow the kick.
TEST_F(Tube, KickWindowAndDecay)
{
    struct Case {
        float t, kick_before, kick_after;
    } cases[] = {
        {float_below(61.761855), 0.0f, 0.0f},
        {float_above(61.761855), 0.0f, 35.0f - 0.05f},
        {61.8f, 12.0f, 35.0f - 0.05f},
        {float_below(61.861855), 34.95f, 35.0f - 0.05f},
        {float_above(61.861855), 34.95f, 34.95f - 0.05f},
        {80.0f, 0.03f, 0.0f},
    };
    for (const Case& c : cases) {
        tube_kick = c.kick_before;
        demo_time = c.t;
        draw_tube();
        EXPECT_EQ(tube_kick, c.kick_after) << "t=" << c.t;
        EXPECT_FLOAT_EQ(tube_tilt, static_cast<float>(35.0 * std::sin(c.kick_after)));
        EXPECT_FLOAT_EQ(tube_roll, static_cast<float>(90.0 * std::sin(0.1 * c.kick_after)));
    }
}

/// \brief The scroll rises by 0.1 per call and wraps only once it is strictly above 16.
TEST_F(Tube, ScrollWrapsAboveSixteen)
{
    const float onto_16 = 16.0f - 0.1f;
    ASSERT_EQ(onto_16 + 0.1f, 16.0f);
    const float past_16 = 15.95f;
    struct Case {
        float before, after;
    } cases[] = {
        {0.0f, 0.1f},
        {onto_16, 16.0f},
        {past_16, (past_16 + 0.1f) - 16.0f},
    };
    for (const Case& c : cases) {
        tube_scroll = c.before;
        draw_tube();
        EXPECT_EQ(tube_scroll, c.after) << "from " << c.before;
    }
    EXPECT_NEAR(tube_scroll, 0.05f, 1e-6);
}

/// \brief The caller's matrix times roll, tilt and the scroll translations stays current;
/// the colour is white and texturing switches are left as they were.
TEST_F(Tube, LeavesTheLastCylindersFrame)
{
    for (float kick : {0.0f, 20.0f}) {
        glEnable(GL_TEXTURE_GEN_S);
        glLoadIdentity();
        glTranslatef(1.0f, 2.0f, 3.0f);
        tube_kick = kick;
        tube_scroll = 5.0f;
        draw_tube();
        const double tilt = tube_tilt * M_PI / 180.0;
        const double roll = tube_roll * M_PI / 180.0;
        // (scroll - 8) - 64 + 8 cylinders of 16
        const double d = static_cast<double>(tube_scroll) - 8.0 - 64.0 + 128.0;
        const auto m = read_matrix(GL_MODELVIEW_MATRIX);
        EXPECT_NEAR(m[12], 1.0 + std::sin(roll) * std::sin(tilt) * d, 1e-3) << "kick " << kick;
        EXPECT_NEAR(m[13], 2.0 - std::cos(roll) * std::sin(tilt) * d, 1e-3) << "kick " << kick;
        EXPECT_NEAR(m[14], 3.0 + std::cos(tilt) * d, 1e-3) << "kick " << kick;
        // The z axis of the frame: roll about z after the tilt about x.
        EXPECT_NEAR(m[8], std::sin(roll) * std::sin(tilt), 1e-5);
        EXPECT_NEAR(m[10], std::cos(tilt), 1e-5);
        if (kick == 0.0f) {
            EXPECT_EQ(tube_tilt, 0.0f);
            EXPECT_EQ(tube_roll, 0.0f);
        }
        const auto colour = read_floats4(GL_CURRENT_COLOR);
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[2], 1.0f);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

/// \brief Nine unit-radius cylinders join into one tube from z = scroll - 72 to
/// scroll + 72 around the axis; with no quadric the same frame is left and nothing drawn.
TEST_F(Tube, NineCylindersEndToEnd)
{
    tube_scroll = 2.0f;
    const auto prims = capture_eye_feedback([] { draw_tube(); });
    ASSERT_FALSE(prims.empty());
    float min_z = 1e9f, max_z = -1e9f, max_r = 0.0f, min_r = 1e9f;
    for (const FeedbackPrimitive& p : prims) {
        for (const FeedbackVertex& v : p.v) {
            min_z = std::min(min_z, v.z);
            max_z = std::max(max_z, v.z);
            max_r = std::max(max_r, std::hypot(v.x, v.y));
            min_r = std::min(min_r, std::hypot(v.x, v.y));
        }
    }
    EXPECT_NEAR(min_z, 2.1f - 72.0f, 2e-2);
    EXPECT_NEAR(max_z, 2.1f + 72.0f, 2e-2);
    EXPECT_NEAR(max_r, 1.0f, 1e-3);
    EXPECT_NEAR(min_r, 1.0f, 1e-3);
    const auto with_quadric = read_matrix(GL_MODELVIEW_MATRIX);

    GLUquadric* saved = tube_quadric;
    tube_quadric = nullptr;
    glLoadIdentity();
    tube_scroll = 2.0f;
    const auto none = capture_eye_feedback([] { draw_tube(); });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), with_quadric);
    tube_quadric = saved;
}

/// \brief Every start-up makes a new quadric and frees the one before: running it a
/// thousand times (a thousand fullscreen toggles) leaves the heap where it was.
TEST_F(Tube, RestartDoesNotLeakQuadrics)
{
    init_tube();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) {
        init_tube();
    }
    const size_t after = mallinfo2().uordblks;
    EXPECT_NE(tube_quadric, nullptr);
    EXPECT_LT(after, before + 1000);
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
}

/// \brief Seen from inside with the timeline's switches, the wall takes its texture from
/// the sphere map: with the picture's top half red and bottom half blue, the upper wall
/// shows red and the lower wall blue (the quadric's own coordinates would give both walls
/// the same row at the same depth).
TEST_F(Tube, InsideIsSphereMapped)
{
    const int size = 8;
    unsigned char pixels[size][size][3] = {};
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            pixels[row][col][row < size / 2 ? 0 : 2] = 255;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);

    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glLoadIdentity();
    draw_tube();
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);

    const auto upper = read_pixel(320, 420);
    const auto lower = read_pixel(320, 60);
    EXPECT_EQ(upper[0], 255);
    EXPECT_EQ(upper[2], 0);
    EXPECT_EQ(lower[0], 0);
    EXPECT_EQ(lower[2], 255);
    glDeleteTextures(1, &name);
}

}  // namespace
