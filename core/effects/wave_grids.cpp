// Wave grids: two textured 19x15-cell sheets lifted by the wave table, laid one over the
// other, swaying, rolling and breathing with the clock; the first also spins. After
// 69.17 s a third, flat sheet with another picture moves away from the viewer.
#include "core/effects/wave_grids.h"

#include "core/effects/wave_table.h"
#include "core/clock.h"
#include "core/skim.h"
#include "core/textures/texture.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>
#include <cmath>

constexpr float WAVE_GRID_S_STEP = 0.0526f;  // per cell across; 19 cells reach 0.9994
constexpr float WAVE_GRID_T_STEP = 0.0666f;  // per cell down; 15 cells reach 0.999
constexpr double WAVE_GRID_FLAT_START = 69.17;  // seconds; the flat sheet follows after this

// One sheet: x from -10 to 9, y from 7 down to -8, corners lifted by amplitude x relief.
static void draw_wave_grid(float amplitude)
{
    for (int i = first_piece(-10, 8); i <= 8; ++i) {
        for (int j = first_piece(-8, 6); j <= 6; ++j) {
            const int a = i + 10;
            const int b = j + 8;
            const float u = static_cast<float>(a) * WAVE_GRID_S_STEP;
            const float v = static_cast<float>(b) * WAVE_GRID_T_STEP;
            const float x = static_cast<float>(i);
            const float y = static_cast<float>(-(j + 1));
            const QuadCorner cell[4] = {
                {u, v, x, y, amplitude * wave_heights[a][b]},
                {u + WAVE_GRID_S_STEP, v, x + 1.0f, y, amplitude * wave_heights[a + 1][b]},
                {u + WAVE_GRID_S_STEP, v + WAVE_GRID_T_STEP, x + 1.0f, y - 1.0f,
                 amplitude * wave_heights[a + 1][b + 1]},
                {u, v + WAVE_GRID_T_STEP, x, y - 1.0f, amplitude * wave_heights[a][b + 1]}};
            glBegin(GL_TRIANGLES);
            glNormal3f(0.0f, 0.0f, 1.0f);
            quad_triangles(cell);
            glEnd();
        }
    }
}

void draw_wave_grids()
{
    const double t = demo_time;
    const float sin_t = static_cast<float>(std::sin(t));
    const float cos_t = static_cast<float>(std::cos(t));

    glLoadIdentity();
    glTranslatef(0.0f, 0.5f, 2.0f * sin_t - 10.0f);
    glRotatef(45.0f * cos_t, 0.0f, 1.0f, 0.0f);
    glRotatef(45.0f * sin_t, 0.0f, 0.0f, 1.0f);
    glRotatef(45.0f * demo_time, 0.0f, 0.0f, 1.0f);

    picture_textures[0].bind();
    // The relief breathes with sin t; the second sheet at half strength.
    const float first_amplitude = sin_t;
    const float second_amplitude = sin_t * 0.5f;
    glEnable(GL_TEXTURE_2D);

    glPushMatrix();
    glRotatef(25.0f * demo_time, 0.0f, 0.0f, 1.0f);
    draw_wave_grid(first_amplitude);
    glPopMatrix();

    picture_textures[1].bind();
    draw_wave_grid(second_amplitude);

    if (t > WAVE_GRID_FLAT_START) {
        picture_textures[2].bind();
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, static_cast<float>((WAVE_GRID_FLAT_START - t) * 2.0));
        draw_wave_grid(0.0f);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
}
