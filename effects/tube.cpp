/*
 * Holds a null quadric and four zeroed tube values; init_tube and draw_tube have empty bodies and
 * touch none of them.
 */
#include "effects/tube.h"

GLUquadric* tube_quadric = nullptr;
float tube_kick = 0.0f;
float tube_tilt = 0.0f;
float tube_roll = 0.0f;
float tube_scroll = 0.0f;

void init_tube() {}
void draw_tube() {}
