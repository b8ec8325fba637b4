/*
 * Holds the scroll plane's zeroed height grid, amplitude and offset; its init and draw functions
 * have empty bodies.
 */
#include "effects/scroll_plane.h"

float scroll_plane_heights[SCROLL_PLANE_SIZE][SCROLL_PLANE_SIZE] = {};
float scroll_plane_amplitude = 0.0f;
float scroll_plane_offset = 0.0f;

void init_scroll_plane() {}
void draw_scroll_plane() {}
