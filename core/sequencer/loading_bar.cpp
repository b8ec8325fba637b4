// The loading picture with its bar moving: a run of frames unseen that takes longer than a
// glance (a seek, or a later start's run-up) shows how far it has come on the picture the
// start-up shows, between its slices.
#include "core/sequencer/fast_forward.h"
#include "core/compositing/overlay.h"
#include "core/show_view.h"
#include "core/textures/texture.h"
#include <GL/gl.h>

// The bar painted on the loading picture (tools/make_pictures.cpp), in its 640x480 pixels: the
// inside of its frame, and the colour of its painted part, which fills the first seventh.
constexpr float LOADING_BAR_LEFT = 203.0f;
constexpr float LOADING_BAR_RIGHT = 437.0f;
constexpr float LOADING_BAR_TOP = 289.0f;
constexpr float LOADING_BAR_BOTTOM = 295.0f;
constexpr float LOADING_BAR_COLOUR[3] = {0.75f, 0.85f, 1.0f};

void draw_loading_picture(float progress)
{
    progress = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    set_show_viewport(SHOW_WIDTH, SHOW_HEIGHT);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glColor3f(1.0f, 1.0f, 1.0f);
    loading_texture[0].bind();
    draw_screen_quad(SHOW_WIDTH, SHOW_HEIGHT);

    const float right = LOADING_BAR_LEFT + progress * (LOADING_BAR_RIGHT - LOADING_BAR_LEFT);
    glColor3fv(LOADING_BAR_COLOUR);
    begin_ortho(SHOW_WIDTH, SHOW_HEIGHT);
    glBegin(GL_TRIANGLES);
    glVertex2f(LOADING_BAR_LEFT, LOADING_BAR_TOP);
    glVertex2f(LOADING_BAR_LEFT, LOADING_BAR_BOTTOM);
    glVertex2f(right, LOADING_BAR_BOTTOM);
    glVertex2f(right, LOADING_BAR_BOTTOM);
    glVertex2f(right, LOADING_BAR_TOP);
    glVertex2f(LOADING_BAR_LEFT, LOADING_BAR_TOP);
    glEnd();
    end_ortho();
    // The matrices went back with end_ortho; the rest of what the picture changed goes back here.
    glPopAttrib();
}
