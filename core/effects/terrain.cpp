// Scrolling landscape: endless low random hills gliding under a camera that tilts and
// sways with the show. Two copies of a 19x19-cell height grid, laid end to end, scroll
// toward the viewer and jump back by one copy's length when the scroll wraps.
#include "core/effects/terrain.h"

#include "core/effects/demo_rand.h"
#include "core/clock.h"
#include "core/skim.h"
#include "core/textures/texture.h"

#include <GL/gl.h>
#include <cmath>

constexpr int TERRAIN_CELL_SIZE = 10;           // units per cell along x and z
constexpr float TERRAIN_COPY_LENGTH = 190.0f;   // 19 cells: where the second copy lies
constexpr float TERRAIN_SCROLL_WRAP = 21.0f;    // scroll wraps back on reaching this
constexpr float TERRAIN_SCROLL_JUMP = 19.0f;    // 19 x 10 units, one copy's length

float terrain_heights[TERRAIN_SIZE][TERRAIN_SIZE] = {};
float terrain_scroll = 0.0f;

void init_terrain()
{
    for (int row = 0; row < TERRAIN_SIZE; ++row) {
        for (int column = 0; column < TERRAIN_SIZE; ++column) {
            terrain_heights[row][column] = static_cast<float>(demo_rand() % 5 - 2);
        }
    }
    // Flat borders, so that the two copies meet without a step.
    for (int row = 0; row < TERRAIN_SIZE; ++row) {
        terrain_heights[row][0] = 0.0f;
        terrain_heights[row][TERRAIN_SIZE - 1] = 0.0f;
    }
}

static void draw_terrain_grid()
{
    for (int a = first_piece(-10, 8); a <= 8; ++a) {
        for (int b = first_piece(-10, 8); b <= 8; ++b) {
            const float x0 = static_cast<float>(TERRAIN_CELL_SIZE * a - 5);
            const float x1 = static_cast<float>(TERRAIN_CELL_SIZE * a + 5);
            const float z0 = static_cast<float>(TERRAIN_CELL_SIZE * b - 5);
            const float z1 = static_cast<float>(TERRAIN_CELL_SIZE * b + 5);
            const int p = a + 10;
            const int q = b + 10;
            glBegin(GL_TRIANGLES);
            glNormal3f(0.0f, 1.0f, 0.0f);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(x0, terrain_heights[p][q], z0);
            glTexCoord2f(0.0f, 1.0f);
            glVertex3f(x0, terrain_heights[p][q + 1], z1);
            glTexCoord2f(1.0f, 1.0f);
            glVertex3f(x1, terrain_heights[p + 1][q + 1], z1);
            // The second triangle starts on the corner just sent, with its coordinate (1, 1).
            glVertex3f(x1, terrain_heights[p + 1][q + 1], z1);
            glTexCoord2f(1.0f, 0.0f);
            glVertex3f(x1, terrain_heights[p + 1][q], z0);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(x0, terrain_heights[p][q], z0);
            glEnd();
        }
    }
}

void draw_terrain()
{
    const double t = demo_time;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // Camera: looking back over the land until 91.35 s, then swaying; rolls and extra
    // sways join in later stretches of the show.
    if (t <= 91.35) {
        glRotatef(25.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    }
    if (t > 77.86 && t <= 91.35) {
        glRotatef(static_cast<float>((t - 77.86) * 36.0), 0.0f, 1.0f, 0.0f);
    }
    if (t > 91.35) {
        glRotatef(static_cast<float>(45.0 * std::sin(t - 91.35)), 0.0f, 1.0f, 0.0f);
    }
    glRotatef(22.0f, 1.0f, 0.0f, 0.0f);
    if (t > 97.86) {
        glRotatef(static_cast<float>(45.0 * std::sin(t - 97.86)), 0.0f, 1.0f, 0.0f);
    }
    if (t > 111.66) {
        glRotatef(static_cast<float>(90.0 * std::sin(t - 111.66)), 0.0f, 1.0f, 0.0f);
    }
    if (t >= 118.34 && t < 199.17) {
        glRotatef(static_cast<float>(45.0 * std::sin(t - 118.34)), 0.0f, 0.0f, 1.0f);
    }
    if (t >= 131.85 && t < 172.46) {
        glRotatef(static_cast<float>(-45.0 * std::sin(t - 131.85)), 0.0f, 1.0f, 0.0f);
    }

    // Fog pulled in over eight seconds: start 10 -> 2, end 35 -> 12.5.
    if (t > 104.89 && t < 112.89) {
        glFogf(GL_FOG_START, static_cast<float>(10.0 - (t - 104.89)));
        glFogf(GL_FOG_END, static_cast<float>(35.0 - (t - 104.89) * 1.875 * 1.5));
    }

    // One step per drawn frame, growing with time until the fixed pace from 91.32 s.
    if (t >= 91.32) {
        terrain_scroll += 0.02f;
    } else {
        terrain_scroll += demo_time * 0.0001f;
    }
    if (terrain_scroll >= TERRAIN_SCROLL_WRAP) {
        terrain_scroll -= TERRAIN_SCROLL_JUMP;
    }
    glTranslatef(0.0f, -3.0f, terrain_scroll * 10.0f);

    glEnable(GL_TEXTURE_2D);
    if (t <= 91.35) {
        base_textures[2].bind();
    } else {
        base_textures[1].bind();
    }
    draw_terrain_grid();
    glTranslatef(0.0f, 0.0f, -TERRAIN_COPY_LENGTH);
    draw_terrain_grid();
    glDisable(GL_TEXTURE_2D);
}

void rewind_terrain()
{
    terrain_scroll = 0.0f;
}
