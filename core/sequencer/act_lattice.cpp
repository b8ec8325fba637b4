// Second act, 116.68 s to 212.95845 s: the white flashes over the cut, the cube lattice
// with its blur and pictures, the demobilde5 interlude, the blurred particle fountain and
// the blurred wave grids that the greets are drawn over.
#include "core/sequencer/cues.h"
#include "core/sequencer/demo.h"
#include "core/compositing/overlay.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/particles.h"
#include "core/effects/wave_grids.h"
#include "core/clock.h"
#include "core/show_view.h"
#include "core/textures/texture.h"
#include <GL/gl.h>

const float black_fog_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Worked out afresh on every frame the flash cue runs; above 1 it saturates.

void cue_11_clear_and_normal_view()
{
    const double t = demo_time;
    if (t >= 118.32 && t < 121.7) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        field_of_view = 45.0f;
        set_projection(640, 480);
    }
}

// These fog values hold for the rest of the show; only a new context sets others.
void cue_12_black_fog()
{
    const double t = demo_time;
    if (t >= 118.0 && t < 118.32) {
        glEnable(GL_FOG);
        glEnable(GL_LIGHTING);
        glFogfv(GL_FOG_COLOR, black_fog_colour);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 9.0f);
    }
}

// Texturing is off for the lattice, as the previous frame's screen quad left it. Both
// pictures are added in the current colour: the gs5 one lit, the demobilde1 one unlit.
void cue_13_cube_lattice()
{
    const double t = demo_time;
    if (t >= 118.32 && t < 145.36) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_cube_field(-8.0f);
        if (t > 125.07) {
            set_render_texture_viewport();
            draw_cube_field(-8.0f);
            copy_to_render_texture(640, 480, GL_INTENSITY);
            glEnable(GL_BLEND);
            picture_textures[11].bind();
            draw_screen_quad(640, 480);
            glDisable(GL_BLEND);
            draw_radial_blur(15, 0.02f, 640, 480);
        }
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glEnable(GL_BLEND);
        picture_textures[7].bind();
        draw_screen_quad(640, 480);
        glDisable(GL_BLEND);
        glEnable(GL_FOG);
        glEnable(GL_LIGHTING);
    }
}

// Eight flashes, both bounds of each included; the last one carries over the cut at
// 118.32 s. Lighting is left off for the next frame's first lit drawing.
void cue_14_white_flash()
{
    const double t = demo_time;
    if ((t >= 116.68 && t <= 116.73) ||
        (t >= 116.82 && t <= 116.87) ||
        (t >= 117.01 && t <= 117.06) ||
        (t >= 117.20 && t <= 117.25) ||
        (t >= 117.39 && t <= 117.44) ||
        (t >= 117.55 && t <= 117.60) ||
        (t >= 117.75 && t <= 117.80) ||
        (t >= 117.94 && t <= 118.99)) {
        glPushMatrix();
        glEnable(GL_BLEND);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        timeline_state.flash_level = 1.0 - (118.39 - t) * 0.58;
        glColor3f(timeline_state.flash_level, timeline_state.flash_level, timeline_state.flash_level);
        draw_plain_quad(640, 480);
        glEnable(GL_FOG);
        glDisable(GL_BLEND);
        glPopMatrix();
    }
}

// Fog and lighting stay off from here until cue 19.
void cue_15_picture_state()
{
    const double t = demo_time;
    if (t >= 145.36 && t < 146.36) {
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
        glEnable(GL_DEPTH_TEST);
    }
}

// Unblended and unlit, the picture replaces the frame.
void cue_16_demobilde5_picture()
{
    const double t = demo_time;
    if (t >= 145.36 && t < 152.13) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        picture_textures[9].bind();
        draw_screen_quad(640, 480);
    }
}

void cue_17_particle_state()
{
    const double t = demo_time;
    if (t >= 152.13 && t < 153.13) {
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
    }
}

// The fountain is drawn twice a frame, small for the blur's copy and then full size,
// so the particles move two steps per frame here.
void cue_18_blurred_particles()
{
    const double t = demo_time;
    if (t >= 152.13 && t < 158.85) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        set_render_texture_viewport();
        draw_particles();
        copy_to_render_texture(640, 480, GL_LUMINANCE);
        glEnable(GL_BLEND);
        glColor3f(1.0f, 1.0f, 1.0f);
        picture_textures[10].bind();
        draw_screen_quad(640, 480);
        glDisable(GL_BLEND);
        draw_particles();
        draw_radial_blur(15, 0.01f, 640, 480);
    }
}

// Nothing switches fog or lighting off again after this.
void cue_19_fog_and_lighting_on()
{
    const double t = demo_time;
    if (t >= 158.85 && t < 159.85) {
        glEnable(GL_FOG);
        glEnable(GL_LIGHTING);
    }
}

void cue_20_blurred_wave_grids()
{
    const double t = demo_time;
    if (t >= 158.85 && t < 212.95845) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_render_texture_viewport();
        draw_wave_grids();
        copy_to_render_texture(640, 480, GL_RGB);
        draw_radial_blur(15, 0.015f, 640, 480);
    }
}
