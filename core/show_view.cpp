// The mapping from the show's 640x480 to the drawable: one rectangle, set once per context
// and per size change, used by every viewport the show sets and by the render texture's copy.
#include "core/show_view.h"
#include "core/compositing/radial_blur.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

constexpr int SHOW_ASPECT_WIDTH = 4;
constexpr int SHOW_ASPECT_HEIGHT = 3;
constexpr double SHOW_LOGICAL_WIDTH = 640.0;   // the show's own coordinates
constexpr double SHOW_LOGICAL_HEIGHT = 480.0;

ShowView show_view = {640, 480, 0, 0, 640, 480};
float field_of_view = 45.0f;

static bool has_bars()
{
    return show_view.width != show_view.drawable_width || show_view.height != show_view.drawable_height;
}

void fit_show_view(int drawable_width, int drawable_height)
{
    if (drawable_width <= 0 || drawable_height <= 0) {
        return;
    }
    ShowView v = {drawable_width, drawable_height, 0, 0, drawable_width, drawable_height};
    // Wider than 4:3: bars left and right; taller: bars above and below.
    if (static_cast<long>(drawable_width) * SHOW_ASPECT_HEIGHT > static_cast<long>(drawable_height) * SHOW_ASPECT_WIDTH) {
        v.width = drawable_height * SHOW_ASPECT_WIDTH / SHOW_ASPECT_HEIGHT;
        v.x = (drawable_width - v.width) / 2;
    } else {
        v.height = drawable_width * SHOW_ASPECT_HEIGHT / SHOW_ASPECT_WIDTH;
        v.y = (drawable_height - v.height) / 2;
    }
    show_view = v;
    if (has_bars()) {
        glScissor(v.x, v.y, v.width, v.height);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void set_show_viewport(int width, int height)
{
    const double scale_x = show_view.width / SHOW_LOGICAL_WIDTH;
    const double scale_y = show_view.height / SHOW_LOGICAL_HEIGHT;
    glViewport(show_view.x, show_view.y, static_cast<int>(std::lround(width * scale_x)),
               static_cast<int>(std::lround(height * scale_y)));
}

// Clears one rectangle of the colour buffer to (0, 0, 0, 1) under the given colour mask.
static void clear_rectangle(int x, int y, int width, int height)
{
    if (width > 0 && height > 0) {
        glScissor(x, y, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void finish_show_picture(bool alpha_matters)
{
    if (!has_bars() && !alpha_matters) {
        return;
    }
    const ShowView& v = show_view;
    GLfloat clear_colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    // The bars: the two strips beside or above and below the picture.
    clear_rectangle(0, 0, v.x, v.drawable_height);
    clear_rectangle(v.x + v.width, 0, v.drawable_width - v.x - v.width, v.drawable_height);
    clear_rectangle(0, 0, v.drawable_width, v.y);
    clear_rectangle(0, v.y + v.height, v.drawable_width, v.drawable_height - v.y - v.height);
    // The picture's alpha is whatever its last drawing left; a compositor that honours it
    // would show the desktop through the sky.
    if (alpha_matters) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        clear_rectangle(v.x, v.y, v.width, v.height);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glScissor(v.x, v.y, v.width, v.height);
    if (!has_bars()) {
        glDisable(GL_SCISSOR_TEST);
    }
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
}

void set_projection(int width, int height)
{
    if (height == 0) {
        height = 1;
    }
    set_show_viewport(width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(field_of_view, static_cast<GLfloat>(width) / static_cast<GLfloat>(height),
                   0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void set_render_texture_viewport()
{
    glViewport(show_view.x, show_view.y, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
}
