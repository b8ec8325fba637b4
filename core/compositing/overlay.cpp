// Full-window overlays in pixel space: a projection with y growing downward from the top
// edge, a textured quad that stretches the bound texture over the window (first image row
// at the top), and a flat quad in the current colour.
#include "core/compositing/overlay.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>

void begin_ortho(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void end_ortho()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void draw_screen_quad(int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    begin_ortho(width, height);
    glEnable(GL_TEXTURE_2D);
    const QuadCorner screen[4] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 1.0f, 0.0f, h, 0.0f},
                                  {1.0f, 1.0f, w, h, 0.0f},
                                  {1.0f, 0.0f, w, 0.0f, 0.0f}};
    glBegin(GL_TRIANGLES);
    quad_triangles(screen);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    end_ortho();
}

void draw_plain_quad(int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    begin_ortho(width, height);
    const QuadCorner screen[4] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 0.0f, h, 0.0f},
                                  {0.0f, 0.0f, w, h, 0.0f},
                                  {0.0f, 0.0f, w, 0.0f, 0.0f}};
    glBegin(GL_TRIANGLES);
    plain_quad_triangles(screen);
    glEnd();
    end_ortho();
}
