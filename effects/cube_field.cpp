/*
 * Holds the cube field's phase and a zero-filled grid of cube sizes; its init and draw functions
 * have empty bodies.
 */
#include "effects/cube_field.h"

float cube_field_phase = 0.0f;
float cube_sizes[CUBE_FIELD_SIZE][CUBE_FIELD_SIZE][CUBE_FIELD_SIZE] = {};

void init_cube_field() {}
void draw_cube_field(float) {}
