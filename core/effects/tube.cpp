// Environment-mapped tube: nine joined cylinders around the viewing axis that stream
// toward the viewer one step per call and jump back by a cylinder's length; a kick at a
// fixed moment sets it rolling and rocking until the swing dies away.
#include "core/effects/tube.h"

#include "core/clock.h"
#include "core/skim.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

// The 0.1-second window (seconds, both ends open) in which the swing is kicked.
constexpr double TUBE_KICK_START = 61.761855;
constexpr double TUBE_KICK_END = 61.861855;
constexpr float TUBE_KICK_SIZE = 35.0f;
constexpr float TUBE_KICK_DECAY = 0.05f;  // per call
constexpr float TUBE_SCROLL_STEP = 0.1f;  // units per call
constexpr float CYLINDER_LENGTH = 16.0f;  // also the scroll's wrap
constexpr int TUBE_CYLINDER_COUNT = 9;

GLUquadric* tube_quadric = nullptr;
float tube_kick = 0.0f;
float tube_tilt = 0.0f;
float tube_roll = 0.0f;
float tube_scroll = 0.0f;

void init_tube()
{
    // Runs again after every fullscreen toggle: the old quadric would otherwise leak.
    if (tube_quadric) {
        gluDeleteQuadric(tube_quadric);
    }
    tube_quadric = gluNewQuadric();
    if (tube_quadric) {
        gluQuadricTexture(tube_quadric, GL_TRUE);
        gluQuadricDrawStyle(tube_quadric, GLU_FILL);
        gluQuadricNormals(tube_quadric, GLU_SMOOTH);
    } else {
        std::fprintf(stderr, "effects: cannot create the quadric, the tube is not drawn\n");
    }
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

void draw_tube()
{
    const double t = demo_time;

    // Every call inside the window kicks again, so the decay starts from the last one.
    if (t > TUBE_KICK_START && t < TUBE_KICK_END) {
        tube_kick = TUBE_KICK_SIZE;
    }
    tube_kick = tube_kick - TUBE_KICK_DECAY;
    if (tube_kick < 0.0f) {
        tube_kick = 0.0f;
    }

    tube_tilt = static_cast<float>(35.0 * std::sin(static_cast<double>(tube_kick)));
    tube_roll = static_cast<float>(90.0 * std::sin(0.1 * tube_kick));
    glRotatef(tube_roll, 0.0f, 0.0f, 1.0f);
    glRotatef(tube_tilt, 1.0f, 0.0f, 0.0f);

    // Jumping back by exactly one cylinder makes the stream look endless.
    tube_scroll = tube_scroll + TUBE_SCROLL_STEP;
    if (tube_scroll > CYLINDER_LENGTH) {
        tube_scroll = tube_scroll - CYLINDER_LENGTH;
    }
    glTranslatef(0.0f, 0.0f, tube_scroll - 8.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -64.0f);

    for (int i = 0; i < TUBE_CYLINDER_COUNT; ++i) {
        if (tube_quadric && (!skimming || i == TUBE_CYLINDER_COUNT - 1)) {
            gluCylinder(tube_quadric, 1.0, 1.0, CYLINDER_LENGTH, 16, 1);
        }
        if (i < TUBE_CYLINDER_COUNT - 1) {
            glTranslatef(0.0f, 0.0f, CYLINDER_LENGTH);
        }
    }
}

void rewind_tube()
{
    tube_kick = 0.0f;
    tube_tilt = 0.0f;
    tube_roll = 0.0f;
    tube_scroll = 0.0f;
}
