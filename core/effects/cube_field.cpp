// Rippling cube lattice: a tumbling block of 10x10x10 small cubes whose sizes follow
// three sine waves through the lattice; the waves' speed changes at fixed moments.
// Draws over the frame with whatever texture, colour, lighting and fog the caller set.
#include "core/effects/cube_field.h"

#include "core/clock.h"
#include "core/skim.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>
#include <cmath>

constexpr int CUBE_FIELD_FIRST = -5;        // lattice coordinates run -5..4
constexpr double CUBE_FIELD_SPACING = 0.4;  // units between lattice points
constexpr double CUBE_WAVE_HEIGHT = 0.075;  // each of the three waves adds up to this to the size

float cube_field_phase = 0.0f;
float cube_sizes[CUBE_FIELD_SIZE][CUBE_FIELD_SIZE][CUBE_FIELD_SIZE] = {};

// A skimmed draw works out the last cube's size alone; the table waits for settle_cube_field.
static bool cube_sizes_pending = false;

// The size of the cube at lattice point (i, j, k) at phase p: three waves through the lattice.
static float cube_size(int i, int j, int k, double p)
{
    return static_cast<float>(CUBE_WAVE_HEIGHT * (std::cos(i + p) + std::sin(j + 0.5 + p) + std::sin(k + p)));
}

void init_cube_field() {}

// Unit cube from -1 to 1: six faces, each with its normal, in one triangles block.
struct CubeFace {
    float normal[3];
    QuadCorner corners[4];
};
static const CubeFace CUBE_FACES[6] = {
    {{0.0f, 0.0f, 1.0f},
     {{0.0f, 0.0f, -1.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, -1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, -1.0f, 1.0f, 1.0f}}},
    {{0.0f, 0.0f, -1.0f},
     {{1.0f, 0.0f, -1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f, 1.0f, -1.0f},
      {0.0f, 1.0f, 1.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 1.0f, -1.0f, -1.0f}}},
    {{0.0f, 1.0f, 0.0f},
     {{0.0f, 1.0f, -1.0f, 1.0f, -1.0f}, {0.0f, 0.0f, -1.0f, 1.0f, 1.0f},
      {1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f, -1.0f}}},
    {{0.0f, -1.0f, 0.0f},
     {{1.0f, 1.0f, -1.0f, -1.0f, -1.0f}, {0.0f, 1.0f, 1.0f, -1.0f, -1.0f},
      {0.0f, 0.0f, 1.0f, -1.0f, 1.0f}, {1.0f, 0.0f, -1.0f, -1.0f, 1.0f}}},
    {{1.0f, 0.0f, 0.0f},
     {{1.0f, 0.0f, 1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f, 1.0f, -1.0f},
      {0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, -1.0f, 1.0f}}},
    {{-1.0f, 0.0f, 0.0f},
     {{0.0f, 0.0f, -1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, -1.0f, -1.0f, 1.0f},
      {1.0f, 1.0f, -1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, -1.0f, 1.0f, -1.0f}}},
};

static void draw_unit_cube()
{
    glBegin(GL_TRIANGLES);
    for (const CubeFace& face : CUBE_FACES) {
        glNormal3fv(face.normal);
        quad_triangles(face.corners);
    }
    glEnd();
}

void draw_cube_field(float z_distance)
{
    const double t = demo_time;

    // The phase is set from the clock, not accumulated, so it jumps at each bound;
    // between 145.37 s and 152.13 s it holds still.
    if (t < 131.87) {
        cube_field_phase = 5.0f * demo_time;
    } else if (t < 135.22) {
        cube_field_phase = 2.5f * demo_time;
    } else if (t < 138.6) {
        cube_field_phase = 6.0f * demo_time;
    } else if (t < 142.0) {
        cube_field_phase = 4.0f * demo_time;
    } else if (t < 145.37) {
        cube_field_phase = 5.0f * demo_time;
    } else if (t >= 152.13) {
        cube_field_phase = 5.0f * demo_time;
    }
    const float phase = cube_field_phase;
    const double p = phase;

    constexpr int last = CUBE_FIELD_FIRST + CUBE_FIELD_SIZE - 1;
    for (int i = first_piece(CUBE_FIELD_FIRST, last); i <= last; ++i) {
        for (int j = first_piece(CUBE_FIELD_FIRST, last); j <= last; ++j) {
            for (int k = first_piece(CUBE_FIELD_FIRST, last); k <= last; ++k) {
                const float s = cube_size(i, j, k, p);
                cube_sizes[i - CUBE_FIELD_FIRST][j - CUBE_FIELD_FIRST][k - CUBE_FIELD_FIRST] = s;

                glLoadIdentity();
                glTranslatef(0.0f, 0.0f, z_distance);
                glRotatef(20.0f * phase, 0.0f, 0.0f, 1.0f);
                glRotatef(25.0f * demo_time, 1.0f, 0.0f, 0.0f);
                glRotatef(25.0f * demo_time, 0.0f, 1.0f, 0.0f);
                glTranslatef(static_cast<float>(CUBE_FIELD_SPACING * i),
                             static_cast<float>(CUBE_FIELD_SPACING * j),
                             static_cast<float>(CUBE_FIELD_SPACING * k));
                // A negative size mirrors the cube through its centre, normals included.
                glScalef(s, s, s);
                draw_unit_cube();
            }
        }
    }
    cube_sizes_pending = skimming;
}

void settle_cube_field()
{
    if (!cube_sizes_pending) {
        return;
    }
    const double p = cube_field_phase;
    for (int i = CUBE_FIELD_FIRST; i < CUBE_FIELD_FIRST + CUBE_FIELD_SIZE; ++i) {
        for (int j = CUBE_FIELD_FIRST; j < CUBE_FIELD_FIRST + CUBE_FIELD_SIZE; ++j) {
            for (int k = CUBE_FIELD_FIRST; k < CUBE_FIELD_FIRST + CUBE_FIELD_SIZE; ++k) {
                cube_sizes[i - CUBE_FIELD_FIRST][j - CUBE_FIELD_FIRST][k - CUBE_FIELD_FIRST] = cube_size(i, j, k, p);
            }
        }
    }
    cube_sizes_pending = false;
}

void rewind_cube_field()
{
    cube_field_phase = 0.0f;
    cube_sizes_pending = false;
    for (auto& plane : cube_sizes) {
        for (auto& row : plane) {
            for (float& size : row) {
                size = 0.0f;
            }
        }
    }
}
