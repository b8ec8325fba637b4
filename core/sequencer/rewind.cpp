// The show back at its start without a new start-up: a seek back runs the frames from the
// start again, and they must meet the state a fresh start gives them. Re-running the start-up
// instead would read and upload all 29 pictures again and show the loading picture; what the
// frames can change is only this state, so only this state is set again (a fraction of a
// millisecond).
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/demo.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/demo_rand.h"
#include "core/effects/particles.h"
#include "core/effects/quad_chain.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/show_view.h"
#include <GL/gl.h>

// The field of view a fresh start has (core/show_view.cpp); cues 4 and 11 change it.
constexpr float START_FIELD_OF_VIEW = 45.0f;  // degrees

void rewind_show()
{
    // The tables are drawn again from the sequence's first value, as the start-up drew them.
    rewind_demo_rand();
    fill_show_tables();
    reset_timeline_state();
    rewind_terrain();
    rewind_scroll_plane();
    rewind_cube_field();
    rewind_particles();
    rewind_quad_chain();
    rewind_tube();

    // GL state as init_demo leaves it for the first frame. The projection comes first: the
    // light's position is taken through the identity modelview matrix it leaves.
    field_of_view = START_FIELD_OF_VIEW;
    set_projection(SHOW_WIDTH, SHOW_HEIGHT);
    // Mesa keeps behind each matrix the kinds of transform it has been through since it was
    // last loaded whole (glLoadIdentity keeps them) and picks the arithmetic of its inverse by
    // them, which lighting uses: once the cube lattice has scaled the modelview matrix, every
    // later lit frame comes out a little different (a few pixels off by one) from a fresh
    // start's. Loading a matrix whole starts that history over (Mesa skips a load of the
    // matrix it holds, hence another one first), and the empty glBegin/glEnd has the driver
    // take stock of the matrix while it is the identity, as a new context's is.
    const GLfloat doubled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glLoadMatrixf(doubled);
    glLoadMatrixf(identity);
    glBegin(GL_POINTS);
    glEnd();
    set_start_depth_and_shading();
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    set_start_light_and_fog();
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glPointSize(1.0f);
    // The loading picture's quad ends on its top-right corner; no normal is ever given then.
    glTexCoord2f(1.0f, 0.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    // The start-up makes the blur's texture last, so it is the one left bound.
    blank_render_texture();
}
