/*
 * Holds the particle array, emitter phase and emitter position, all zeroed; its init and draw
 * functions have empty bodies.
 */
#include "effects/particles.h"

Particle particles[PARTICLE_COUNT] = {};
float emitter_phase = 0.0f;
float emitter_position[3] = {};

void init_particles() {}
void draw_particles() {}
