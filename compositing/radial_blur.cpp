/*
 * Every blur call here does nothing; create_blank_texture returns 0, and nothing here sets
 * render_texture.
 */
#include "compositing/radial_blur.h"

GLuint render_texture = 0;

GLuint create_blank_texture() { return 0; }
void create_render_texture() {}
void copy_to_render_texture(int, int, GLenum) {}
void draw_radial_blur(int, float, int, int) {}
void delete_render_texture() {}
