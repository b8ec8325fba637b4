// Scrolling landscape: endless low random hills gliding under a swaying camera.
#pragma once

constexpr int TERRAIN_SIZE = 20;
extern float terrain_heights[TERRAIN_SIZE][TERRAIN_SIZE];  // [row][column], -2..2
extern float terrain_scroll;                                // forward position; [2, 21) once wrapped

void init_terrain();
void draw_terrain();
// The per-call state back as the program starts with it (a seek back); the heights stay.
void rewind_terrain();
