// Particle fountain: the start-up table drawn from the shared sequence, one step of
// motion per call, the floor at y = -10 and the respawn at the emitter, and the points
// actually sent (feedback mode).
#include "core/effects/demo_rand.h"
#include "core/effects/particles.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>
#include <cstdint>

namespace {

class ParticleFountain : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        demo_rand_state = 1;
        emitter_phase = 0.0f;
        init_particles();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_TEXTURE_2D);
    }

    std::vector<FeedbackPrimitive> draw_once()
    {
        return capture_eye_feedback([] { draw_particles(); });
    }
};

/// \brief Every particle starts at the origin, active, falling, with colour and velocity
/// in range; the first particle takes the sequence's first six values (41, 18467, 6334,
/// 26500, 19169, 15724) and the table takes 9216 in all.
TEST_F(ParticleFountain, StartTableComesFromTheSequence)
{
    const Particle& first = particles[0];
    EXPECT_EQ(first.r, static_cast<float>(141 * 0.001));
    EXPECT_EQ(first.g, static_cast<float>(167 * 0.001));
    EXPECT_EQ(first.b, static_cast<float>(134 * 0.001));
    EXPECT_EQ(first.vx, static_cast<float>(-50 * 0.001));
    EXPECT_EQ(first.vy, static_cast<float>(19 * 0.001));
    EXPECT_EQ(first.vz, static_cast<float>(-26 * 0.001));

    for (const Particle& p : particles) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.active, 1);
        EXPECT_EQ(p.ax, 0.0f);
        EXPECT_EQ(p.ay, -0.001f);
        EXPECT_EQ(p.az, 0.0f);
        for (float c : {p.r, p.g, p.b}) {
            EXPECT_TRUE(c >= 0.0999f && c <= 0.1991f) << c;
        }
        for (float v : {p.vx, p.vy, p.vz}) {
            EXPECT_TRUE(v >= -0.0501f && v <= 0.0491f) << v;
        }
    }
    uint32_t state = 1;
    for (int i = 0; i < 6 * PARTICLE_COUNT; ++i) {
        rand_next(state);
    }
    EXPECT_EQ(demo_rand_state, state);
}

/// \brief A call moves every particle by its old velocity, then adds the pull, and draws
/// each as one point at its new place in a frame 20 units away, in its own colour; the
/// emitter follows the phase; a second call moves a second step.
TEST_F(ParticleFountain, EachCallMovesOneStepAndDrawsEveryPoint)
{
    const Particle start = particles[5];
    const auto points = draw_once();

    EXPECT_FLOAT_EQ(emitter_phase, 0.02f);
    EXPECT_NEAR(emitter_position[0], 3 * std::sin(0.02) + 5 * std::cos(0.06), 1e-6);
    EXPECT_NEAR(emitter_position[1], 3 * std::cos(0.02) + 5 * std::sin(0.06), 1e-6);
    EXPECT_EQ(emitter_position[2], 0.0f);

    ASSERT_EQ(points.size(), static_cast<size_t>(PARTICLE_COUNT));
    const Particle& p = particles[5];
    EXPECT_EQ(p.x, start.vx);
    EXPECT_EQ(p.y, start.vy);
    EXPECT_EQ(p.z, start.vz);
    EXPECT_EQ(p.vy, start.vy - 0.001f);
    EXPECT_EQ(points[5].token, static_cast<GLenum>(GL_POINT_TOKEN));
    EXPECT_NEAR(points[5].v[0].x, p.x, 1e-4);
    EXPECT_NEAR(points[5].v[0].y, p.y, 1e-4);
    EXPECT_NEAR(points[5].v[0].z, p.z - 20.0f, 2e-3);
    EXPECT_NEAR(points[5].v[0].g, p.g, 1e-3);

    draw_particles();
    EXPECT_FLOAT_EQ(emitter_phase, 0.04f);
    EXPECT_EQ(particles[5].y, start.vy + (start.vy - 0.001f));

    // Left behind: the last particle's frame, size and colour.
    const Particle& last = particles[PARTICLE_COUNT - 1];
    const auto m = read_matrix(GL_MODELVIEW_MATRIX);
    EXPECT_EQ(m[14], -20.0f);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[0], 1.0f);
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 2.0f);
    const auto colour = read_floats4(GL_CURRENT_COLOR);
    EXPECT_FLOAT_EQ(colour[0], last.r);
    EXPECT_FLOAT_EQ(colour[1], last.g);
    EXPECT_FLOAT_EQ(colour[2], last.b);
}

/// \brief y exactly -10 is still above the floor; below it the particle is sent back to
/// the emitter in the same call, drawn there, with six fresh values from the sequence
/// (colour, then a slow velocity); a stopped particle is respawned without moving.
TEST_F(ParticleFountain, FloorSendsParticlesBackToTheEmitter)
{
    struct Case {
        float y, vy;
        int active;
        bool respawned;
    } cases[] = {
        {-9.5f, -0.5f, 1, false},          // lands on -10 exactly
        {-9.5f, -0.50048828125f, 1, true}, // one float step further
        {-20.0f, 0.0f, 0, true},           // already stopped
    };
    for (const Case& c : cases) {
        SetUp();
        Particle& p = particles[7];
        p.y = c.y;
        p.vy = c.vy;
        p.active = c.active;
        const uint32_t state_before = demo_rand_state;
        const auto points = draw_once();
        ASSERT_EQ(points.size(), static_cast<size_t>(PARTICLE_COUNT));
        const FeedbackVertex& drawn = points[7].v[0];
        EXPECT_EQ(p.active, 1);
        if (!c.respawned) {
            EXPECT_EQ(p.y, -10.0f);
            EXPECT_NEAR(drawn.y, -10.0f, 1e-4);
            EXPECT_EQ(demo_rand_state, state_before);
            continue;
        }
        uint32_t state = state_before;
        int d[6];
        for (int& v : d) {
            v = rand_next(state);
        }
        EXPECT_EQ(demo_rand_state, state) << "exactly six values per respawn";
        EXPECT_EQ(p.r, static_cast<float>((d[0] % 100 + 100) * 0.001));
        EXPECT_EQ(p.g, static_cast<float>((d[1] % 100 + 100) * 0.001));
        EXPECT_EQ(p.b, static_cast<float>((d[2] % 100 + 100) * 0.001));
        EXPECT_EQ(p.vx, static_cast<float>((d[3] % 100 - 50) * 0.00025));
        EXPECT_EQ(p.vy, static_cast<float>((d[4] % 100 - 50) * 0.00025));
        EXPECT_EQ(p.vz, static_cast<float>((d[5] % 100 - 50) * 0.00025));
        EXPECT_EQ(p.ay, -0.001f);
        EXPECT_EQ(p.x, emitter_position[0]);
        EXPECT_EQ(p.y, emitter_position[1]);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_NEAR(drawn.x, emitter_position[0], 1e-4);
        EXPECT_NEAR(drawn.y, emitter_position[1], 1e-4);
        EXPECT_NEAR(drawn.r, p.r, 1e-3);
    }
}

}  // namespace
