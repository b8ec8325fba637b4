// Scrolling plane: a textured sheet that fills the view and scrolls without end along
// its own y axis while the picture rolls to and fro. Two copies of a 15x15-cell sheet,
// one below the other; the heights table is a displacement kept at zero amplitude.
#include "core/effects/scroll_plane.h"

#include "core/effects/demo_rand.h"
#include "core/clock.h"
#include "core/skim.h"
#include "core/textures/texture.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>
#include <cmath>

constexpr float SCROLL_PLANE_STEP = 0.1f;         // units per drawn frame
constexpr float SCROLL_PLANE_WRAP = 17.0f;        // offset wraps back on reaching this
constexpr float SCROLL_PLANE_JUMP = 15.0f;        // one sheet's height
constexpr float SCROLL_PLANE_TEXTURE_STEP = 0.0666f;  // per cell; 15 cells reach 0.999

float scroll_plane_heights[SCROLL_PLANE_SIZE][SCROLL_PLANE_SIZE] = {};
float scroll_plane_amplitude = 0.0f;
float scroll_plane_offset = 0.0f;

void init_scroll_plane()
{
    for (int row = 0; row < SCROLL_PLANE_SIZE; ++row) {
        for (int column = 0; column < SCROLL_PLANE_SIZE; ++column) {
            scroll_plane_heights[row][column] = static_cast<float>(demo_rand() % 11 - 5);
        }
    }
    for (int row = 0; row < SCROLL_PLANE_SIZE; ++row) {
        scroll_plane_heights[row][0] = 0.0f;
        scroll_plane_heights[row][SCROLL_PLANE_SIZE - 1] = 0.0f;
    }
}

static float scroll_plane_z(int row, int column)
{
    return scroll_plane_amplitude * scroll_plane_heights[row][column];
}

static void draw_scroll_plane_sheet()
{
    const float d = SCROLL_PLANE_TEXTURE_STEP;
    for (int a = first_piece(-8, 6); a <= 6; ++a) {
        for (int b = first_piece(-8, 6); b <= 6; ++b) {
            const float s0 = static_cast<float>(a + 8) * d;
            const float s1 = s0 + d;
            const float t0 = static_cast<float>(b + 8) * d;
            const float t1 = t0 + d;
            const int p = a + 8;
            const int q = b + 8;
            const float x = static_cast<float>(a);
            const float y = static_cast<float>(b);
            const QuadCorner cell[4] = {{s0, t0, x, y, scroll_plane_z(p, q)},
                                        {s1, t0, x + 1.0f, y, scroll_plane_z(p + 1, q)},
                                        {s1, t1, x + 1.0f, y + 1.0f, scroll_plane_z(p + 1, q + 1)},
                                        {s0, t1, x, y + 1.0f, scroll_plane_z(p, q + 1)}};
            glBegin(GL_TRIANGLES);
            glNormal3f(0.0f, 0.0f, 1.0f);
            quad_triangles(cell);
            glEnd();
        }
    }
}

void draw_scroll_plane()
{
    const double t = demo_time;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // Roll of 90 + 40 sin t + 20 cos t degrees about the viewing axis.
    glRotatef(static_cast<float>(20.0 * std::cos(t)), 0.0f, 0.0f, 1.0f);
    glRotatef(static_cast<float>(40.0 * std::sin(t) + 90.0), 0.0f, 0.0f, 1.0f);

    scroll_plane_offset += SCROLL_PLANE_STEP;
    if (scroll_plane_offset >= SCROLL_PLANE_WRAP) {
        scroll_plane_offset -= SCROLL_PLANE_JUMP;
    }
    glTranslatef(0.0f, scroll_plane_offset, -8.0f);

    glEnable(GL_TEXTURE_2D);
    base_textures[0].bind();
    // The relief is not shown in this show: the plane is always drawn flat.
    scroll_plane_amplitude = 0.0f;
    draw_scroll_plane_sheet();
    glTranslatef(0.0f, -SCROLL_PLANE_JUMP, 0.0f);
    draw_scroll_plane_sheet();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void rewind_scroll_plane()
{
    scroll_plane_amplitude = 0.0f;
    scroll_plane_offset = 0.0f;
}
