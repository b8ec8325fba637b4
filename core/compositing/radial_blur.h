// The radial zoom blur: a scene drawn into the 128x128 corner is copied into one
// texture and drawn back over the window in magnified, fading passes.
#pragma once
#include <GL/gl.h>

constexpr int RENDER_TEXTURE_SIZE = 128;  // pixels, both directions

extern GLuint render_texture;  // plain GL name of the blur's source texture; 0 before creation

// A new 128x128 texture of zeros, linear filters, no mipmaps; it stays bound.
GLuint create_blank_texture();
// render_texture = create_blank_texture(); run by every start-up, in each new context.
void create_render_texture();
// render_texture holds the blank image again, in the internal format a new one has (a seek
// back to the show's start); it stays bound.
void blank_render_texture();
// Copies the 128x128 pixels at the picture's lower-left corner into render_texture with the
// given internal format, then CLEARS the frame (colour and depth) and sets the viewport back
// to width x height of the show's coordinates. render_texture stays bound.
void copy_to_render_texture(int width, int height, GLenum format);
// After skimmed frames (core/skim.h), which leave the copies out: render_texture gets the
// internal format the last of them would have given it (its pixels stay undefined, as after
// any frame run unseen). The texture bound stays.
void settle_render_texture();
// Draws render_texture over the window in `passes` additive passes, pass k magnified about
// the centre by offset k * step and at alpha 0.2 - k * 0.2 / passes. Leaves behind: depth
// test ON, texturing and blending OFF, texture generation for s and t OFF, texture 0
// bound, blend function (GL_SRC_ALPHA, GL_ONE), GL_MODELVIEW current, and the current colour
// (1, 1, 1, alpha of the last pass). Lighting and fog are untouched and apply to the passes.
void draw_radial_blur(int passes, float step, int width, int height);
// Deletes render_texture and sets it to 0.
void delete_render_texture();
