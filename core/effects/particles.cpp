// Particle fountain: 1536 dim coloured points thrown from an emitter that loops in the
// plane of the screen; they fall under a constant pull and go back to the emitter once
// below the floor. Motion advances one step per draw call, not per second.
#include "core/effects/particles.h"

#include "core/effects/demo_rand.h"
#include "core/skim.h"

#include <GL/gl.h>
#include <cmath>

constexpr float PARTICLE_FLOOR = -10.0f;     // y below which a particle is sent back
constexpr float PARTICLE_GRAVITY = -0.001f;  // y acceleration, per call
constexpr float EMITTER_PHASE_STEP = 0.02f;  // radians per call

Particle particles[PARTICLE_COUNT] = {};
float emitter_phase = 0.0f;
float emitter_position[3] = {};

// Products are formed in double and stored as float, so every run gives the same bits.
static float random_colour()
{
    return static_cast<float>((demo_rand() % 100 + 100) * 0.001);  // 0.100..0.199
}

static float random_velocity(double scale)
{
    return static_cast<float>((demo_rand() % 100 - 50) * scale);
}

// Gives a particle a fresh colour and velocity (six draws, in this order) and sets it moving
// from (x, y, z) under gravity.
static void send_out(Particle& p, float x, float y, float z, double speed)
{
    p.r = random_colour();
    p.g = random_colour();
    p.b = random_colour();
    p.x = x;
    p.y = y;
    p.z = z;
    p.vx = random_velocity(speed);
    p.vy = random_velocity(speed);
    p.vz = random_velocity(speed);
    p.ax = 0.0f;
    p.ay = PARTICLE_GRAVITY;
    p.az = 0.0f;
    p.active = 1;
}

void init_particles()
{
    for (Particle& p : particles) {
        // Start-up particles fly four times as fast as those sent out later.
        send_out(p, 0.0f, 0.0f, 0.0f, 0.001);
    }
}

void draw_particles()
{
    emitter_phase = emitter_phase + EMITTER_PHASE_STEP;
    const double phase = emitter_phase;
    emitter_position[0] = static_cast<float>(3.0 * std::sin(phase) + 5.0 * std::cos(3.0 * phase));
    emitter_position[1] = static_cast<float>(3.0 * std::cos(phase) + 5.0 * std::sin(3.0 * phase));
    emitter_position[2] = 0.0f;

    for (Particle& p : particles) {
        if (p.active == 1) {
            p.x = p.x + p.vx;
            p.y = p.y + p.vy;
            p.z = p.z + p.vz;
            p.vx = p.vx + p.ax;
            p.vy = p.vy + p.ay;
            p.vz = p.vz + p.az;
            if (p.y < PARTICLE_FLOOR) {
                p.active = 0;
            }
        }
        // A particle that has just dropped is sent out again, and drawn, in this call.
        if (p.active == 0) {
            send_out(p, emitter_position[0], emitter_position[1], emitter_position[2], 0.00025);
        }
        if (skimming && &p != &particles[PARTICLE_COUNT - 1]) {
            continue;
        }

        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -20.0f);
        glPointSize(2.0f);
        glColor3f(p.r, p.g, p.b);
        glBegin(GL_POINTS);
        glVertex3f(p.x, p.y, p.z);
        glEnd();
    }
}

void rewind_particles()
{
    emitter_phase = 0.0f;
    for (float& coordinate : emitter_position) {
        coordinate = 0.0f;
    }
}
