// Full-window overlays in pixel space: pictures, masks, fades and flat flashes.
// They change only the matrices and, for draw_screen_quad, the texturing switch; the bound
// texture, colour, blending, depth test, lighting and fog are the caller's.
#pragma once

// Pushes both matrices and sets a pixel-space projection: x from 0 (left) to width, y from
// 0 (top) to height, z from -1 to 1. Leaves GL_MODELVIEW current. Not nestable: GL promises
// only two entries on the projection stack.
void begin_ortho(int width, int height);
// Pops both matrices again; leaves GL_MODELVIEW current.
void end_ortho();
// Stretches the bound texture over the whole window, first image row at the top, at depth
// 0.5. Leaves texturing (GL_TEXTURE_2D) off, whatever it was before.
void draw_screen_quad(int width, int height);
// Fills the whole window with the current colour; takes texturing as the caller left it.
void draw_plain_quad(int width, int height);
