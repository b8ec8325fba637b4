// Quad chain: the length and pulse state machines at their time bounds, the squares
// actually sent (feedback mode), and the GL state the chain leaves behind.
#include "core/effects/quad_chain.h"
#include "core/clock.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>

namespace {

class QuadChain : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        chain_length = 1;
        chain_pulse = 3.0f;
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Draws once at time t in feedback mode and returns the squares sent.
    std::vector<FeedbackPrimitive> draw_at(float t)
    {
        demo_time = t;
        return quads_from_triangles(capture_eye_feedback([] { draw_quad_chain(); }));
    }
};

FeedbackVertex centre(const FeedbackPrimitive& square)
{
    FeedbackVertex c{};
    for (const FeedbackVertex& v : square.v) {
        c.x += v.x / square.v.size();
        c.y += v.y / square.v.size();
        c.z += v.z / square.v.size();
    }
    return c;
}

/// \brief The chain gains a square strictly after each threshold and never before.
TEST_F(QuadChain, LengthFollowsThresholds)
{
    struct Case {
        int before;
        float t;
        int after;
    } cases[] = {
        {1, 10.0f, 1},
        {1, float_below(22.492), 1},
        {1, float_above(22.492), 2},
        {1, 40.0f, 5},
        {1, float_below(59.628), 9},
        {1, float_above(59.628), 10},
        {1, 90.0f, 10},
        {7, 10.0f, 7},  // below the first threshold the length is left as it was
    };
    for (const Case& c : cases) {
        chain_length = c.before;
        const auto squares = draw_at(c.t);
        EXPECT_EQ(chain_length, c.after) << "t=" << c.t;
        EXPECT_EQ(static_cast<int>(squares.size()), c.after) << "t=" << c.t;
    }
}

/// \brief Inside an open pulse window the pulse falls by 0.1 per call (not below 0) and
/// the chain stands nearer by the old plus the new value; at and outside the bounds it
/// is reset to 3 after translating by the old value.
TEST_F(QuadChain, PulseWindowsAreOpenAtBothEnds)
{
    struct Case {
        float t;
        float pulse_before;
        float pulse_after;
        bool inside;
    } cases[] = {
        {64.25f, 3.0f, 3.0f, false},  // 64.25 and 65.25 are floats: exactly on the bounds
        {float_above(64.25), 3.0f, 2.9f, true},
        {float_below(65.25), 1.0f, 0.9f, true},
        {65.25f, 1.0f, 3.0f, false},
        {float_below(67.65), 2.0f, 3.0f, false},
        {float_above(67.65), 3.0f, 2.9f, true},
        {float_below(68.65), 0.05f, 0.0f, true},
        {float_above(68.65), 0.0f, 3.0f, false},
        {float_below(71.04), 3.0f, 3.0f, false},
        {float_above(71.04), 0.0f, 0.0f, true},
        {float_below(72.04), 3.0f, 2.9f, true},
        {float_above(72.04), 2.9f, 3.0f, false},
        {float_below(74.44), 0.5f, 3.0f, false},
        {float_above(74.44), 3.0f, 2.9f, true},
        {float_below(75.44), 0.3f, 0.2f, true},
        {float_above(75.44), 0.2f, 3.0f, false},
    };
    for (const Case& c : cases) {
        chain_pulse = c.pulse_before;
        const auto squares = draw_at(c.t);
        EXPECT_NEAR(chain_pulse, c.pulse_after, 1e-6) << "t=" << c.t;
        ASSERT_EQ(squares.size(), 10u);
        const double t = c.t;
        const double z = 2.5 * std::sin(t) - 8.0 + c.pulse_before + (c.inside ? c.pulse_after : 0.0) +
                         2.0 * std::cos(t) - 4.0;
        EXPECT_NEAR(centre(squares[0]).z, z, 2e-3) << "t=" << c.t;
    }
}

/// \brief Each square is the 2x2 table square, placed from the previous one's frame;
/// outside the pulses the base lies at (1.5 cos t, 1.5 sin t, 2.5 sin t - 5).
TEST_F(QuadChain, SquaresFollowEachOther)
{
    const float tf = 25.0f;  // two squares
    const auto squares = draw_at(tf);
    ASSERT_EQ(squares.size(), 2u);
    const double t = tf;
    const double step_z = 2.0 * std::cos(t) - 4.0;
    const double x0 = 1.5 * std::cos(t) + 1.0;
    const double y0 = 1.5 * std::sin(t);
    const double z0 = 2.5 * std::sin(t) - 5.0 + step_z;

    struct Corner {
        float x, y, s, t;
    } corners[] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
    const FeedbackPrimitive& first = squares[0];
    ASSERT_EQ(first.v.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(first.v[k].x, x0 + corners[k].x, 1e-3) << "vertex " << k;
        EXPECT_NEAR(first.v[k].y, y0 + corners[k].y, 1e-3) << "vertex " << k;
        EXPECT_NEAR(first.v[k].z, z0, 2e-3) << "vertex " << k;
        EXPECT_FLOAT_EQ(first.v[k].s, corners[k].s) << "vertex " << k;
        EXPECT_FLOAT_EQ(first.v[k].t, corners[k].t) << "vertex " << k;
        EXPECT_NEAR(first.v[k].r, 0.5, 1e-3);
    }
    const FeedbackVertex c1 = centre(squares[1]);
    EXPECT_NEAR(c1.x, x0 + std::cos(0.1 * t), 1e-3);
    EXPECT_NEAR(c1.y, y0 + std::sin(0.4 * t), 1e-3);
    EXPECT_NEAR(c1.z, z0 + step_z, 2e-3);
}

/// \brief Whatever the caller had, the chain leaves depth test on, blending and texturing
/// off, and the caller's model-view matrix in place.
TEST_F(QuadChain, LeavesItsSwitchesAndTheCallersMatrix)
{
    for (bool was_on : {true, false}) {
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_TEXTURE_2D}) {
            was_on ? glEnable(cap) : glDisable(cap);
        }
        glLoadIdentity();
        glTranslatef(1.0f, -2.0f, -3.0f);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        const auto caller = read_matrix(GL_MODELVIEW_MATRIX);
        demo_time = 66.0f;
        draw_quad_chain();
        EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), caller);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
}

}  // namespace
