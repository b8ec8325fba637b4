/*
 * Holds the terrain's zeroed height grid and scroll value; its init and draw functions have empty
 * bodies.
 */
#include "effects/terrain.h"

float terrain_heights[TERRAIN_SIZE][TERRAIN_SIZE] = {};
float terrain_scroll = 0.0f;

void init_terrain() {}
void draw_terrain() {}
