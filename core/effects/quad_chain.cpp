// Quad chain: a chain of blended textured squares winding into the depth and whipping
// about with the clock; it grows from one square to ten at fixed moments and jumps
// toward the viewer in four short pulses.
#include "core/effects/quad_chain.h"

#include "core/clock.h"
#include "core/skim.h"
#include "core/textures/texture.h"

#include "core/quad_triangles.h"
#include <GL/gl.h>
#include <cmath>

// The moments (seconds) after which the chain has 2, 3, ... 10 squares.
constexpr int CHAIN_THRESHOLD_COUNT = CHAIN_MAX_LENGTH - 1;
constexpr double CHAIN_THRESHOLDS[CHAIN_THRESHOLD_COUNT] = {
    22.492, 27.134, 31.776, 36.418, 41.06, 45.702, 50.344, 54.986, 59.628};

// Open windows (seconds) in which the chain sinks back from a jump toward the viewer.
constexpr int CHAIN_PULSE_WINDOW_COUNT = 4;
constexpr double CHAIN_PULSE_WINDOWS[CHAIN_PULSE_WINDOW_COUNT][2] = {
    {64.25, 65.25}, {67.65, 68.65}, {71.04, 72.04}, {74.44, 75.44}};

constexpr float CHAIN_PULSE_REST = 3.0f;  // units toward the viewer outside the windows
constexpr float CHAIN_PULSE_STEP = 0.1f;  // units per call inside a window

int chain_length = 1;
float chain_pulse = CHAIN_PULSE_REST;

static void draw_chain_square()
{
    static const QuadCorner square[4] = {{0.0f, 1.0f, -1.0f, -1.0f, 0.0f},
                                         {1.0f, 1.0f, 1.0f, -1.0f, 0.0f},
                                         {1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
                                         {0.0f, 0.0f, -1.0f, 1.0f, 0.0f}};
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    quad_triangles(square);
    glEnd();
}

void draw_quad_chain()
{
    const double t = demo_time;

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    picture_textures[8].bind();  // data/textures/splines.jpg
    glPushMatrix();
    glColor3f(0.5f, 0.5f, 0.5f);

    // The last threshold passed wins; before the first the length is left as it was.
    for (int k = 0; k < CHAIN_THRESHOLD_COUNT; ++k) {
        if (t > CHAIN_THRESHOLDS[k]) {
            chain_length = k + 2;
        }
    }

    // The pulse from before this call's step: entering a window the chain stands
    // nearer by the old and the new value together.
    glLoadIdentity();
    glTranslatef(static_cast<float>(1.5 * std::cos(t)), static_cast<float>(1.5 * std::sin(t)),
                 static_cast<float>(2.5 * std::sin(t) - 8.0 + chain_pulse));

    bool in_pulse = false;
    for (int w = 0; w < CHAIN_PULSE_WINDOW_COUNT; ++w) {
        if (t > CHAIN_PULSE_WINDOWS[w][0] && t < CHAIN_PULSE_WINDOWS[w][1]) {
            in_pulse = true;
        }
    }
    if (in_pulse) {
        chain_pulse = chain_pulse - CHAIN_PULSE_STEP;
        if (chain_pulse < 0.0f) {
            chain_pulse = 0.0f;
        }
        glTranslatef(0.0f, 0.0f, chain_pulse);
    } else {
        chain_pulse = CHAIN_PULSE_REST;
    }

    // Each step is taken from the previous square's frame, so the chain bends as a whole.
    for (int i = 0; i < chain_length; ++i) {
        glTranslatef(static_cast<float>(std::cos(0.1 * i * t)),
                     static_cast<float>(std::sin(0.4 * i * t)),
                     static_cast<float>(2.0 * std::cos(t) - 4.0));
        if (!skimming || i == chain_length - 1) {
            draw_chain_square();
        }
    }

    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void rewind_quad_chain()
{
    chain_length = 1;
    chain_pulse = CHAIN_PULSE_REST;
}
