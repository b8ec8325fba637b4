// The radial zoom blur: a scene drawn into the 128x128 corner is copied into one
// texture and drawn back over the window in magnified, fading passes.
#pragma once
#include <GL/gl.h>

constexpr int RENDER_TEXTURE_SIZE = 128;  // pixels, both directions

extern GLuint render_texture;  // plain GL name of the blur's source texture; 0 before creation

GLuint create_blank_texture();
void create_render_texture();
void copy_to_render_texture(int width, int height, GLenum format);
void draw_radial_blur(int passes, float step, int width, int height);
void delete_render_texture();
