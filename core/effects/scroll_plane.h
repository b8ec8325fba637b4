// Scrolling plane: a textured sheet scrolling along its own y axis, rolling to and fro.
#pragma once

constexpr int SCROLL_PLANE_SIZE = 16;
extern float scroll_plane_heights[SCROLL_PLANE_SIZE][SCROLL_PLANE_SIZE];  // [row][column], -5..5
extern float scroll_plane_amplitude;  // factor on the heights; 0 on every draw
extern float scroll_plane_offset;     // scroll position; [2, 17) once wrapped

void init_scroll_plane();
void draw_scroll_plane();
// The per-call state back as the program starts with it (a seek back); the heights stay.
void rewind_scroll_plane();
