// Particle fountain: 1536 dim points thrown from an emitter on a looping path.
#pragma once

struct Particle {
    float x, y, z;      // position
    float vx, vy, vz;   // velocity, per call
    float ax, ay, az;   // acceleration, per call
    float r, g, b;      // colour
    int active;         // 1 = moving, 0 = due back at the emitter
};

constexpr int PARTICLE_COUNT = 1536;
extern Particle particles[PARTICLE_COUNT];
extern float emitter_phase;        // raised by 0.02 per draw call
extern float emitter_position[3];  // x, y, z, from emitter_phase

void init_particles();
void draw_particles();
// The emitter back as the program starts with it (a seek back); the particles themselves
// are sent out again by init_particles.
void rewind_particles();
