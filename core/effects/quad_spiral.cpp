// Quad spiral: one hundred blended squares, each placed and turned from the one before,
// coiling out of the depth toward the viewer; the turn per square grows with the clock.
#include "core/effects/quad_spiral.h"

#include "core/clock.h"
#include "core/skim.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>
#include <cmath>

constexpr int SPIRAL_SQUARE_COUNT = 100;

static void draw_spiral_square()
{
    static const QuadCorner square[4] = {{0.0f, 1.0f, -1.0f, -1.0f, 0.0f},
                                         {0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
                                         {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
                                         {1.0f, 1.0f, 1.0f, -1.0f, 0.0f}};
    glBegin(GL_TRIANGLES);
    quad_triangles(square);
    glEnd();
}

void draw_quad_spiral()
{
    const double t = demo_time;
    const float turn = static_cast<float>(10.0 * t);  // degrees per square

    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -50.0f);
    glEnable(GL_BLEND);
    // The matrix is never saved, so every step is taken in the frame of all earlier turns;
    // squares from 32 on lie behind the viewer and are clipped, but are still sent.
    for (int i = 0; i < SPIRAL_SQUARE_COUNT; ++i) {
        glTranslatef(static_cast<float>(2.0 * std::cos(i)), static_cast<float>(2.0 * std::sin(i)),
                     static_cast<float>(0.1 * i));
        glRotatef(turn, 0.0f, 0.0f, 1.0f);
        if (!skimming || i == SPIRAL_SQUARE_COUNT - 1) {
            draw_spiral_square();
        }
    }
    glDisable(GL_BLEND);
}
