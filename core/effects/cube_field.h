// Rippling cube lattice: 10x10x10 tumbling cubes whose sizes follow three sine waves.
#pragma once

constexpr int CUBE_FIELD_SIZE = 10;
extern float cube_field_phase;  // phase of the waves and of the roll
extern float cube_sizes[CUBE_FIELD_SIZE][CUBE_FIELD_SIZE][CUBE_FIELD_SIZE];

void init_cube_field();
void draw_cube_field(float z_distance);
// After skimmed draws (core/skim.h), which size the last cube only: the whole table of sizes
// at the phase they left.
void settle_cube_field();
// The phase and the sizes back as the program starts with them (a seek back).
void rewind_cube_field();
