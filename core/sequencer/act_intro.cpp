// First act, 0 s to 118.32 s: the landscape brightening under the filter picture, the quad
// chain and the tube, the blurred scroll plane, the two logos, the wide fogged view and
// the zeziv picture. Cue 41 (the tube) is evaluated after the greets, but belongs here.
#include "core/sequencer/cues.h"
#include "core/sequencer/demo.h"
#include "core/compositing/overlay.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/quad_chain.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/clock.h"
#include "core/show_view.h"
#include "core/textures/texture.h"
#include <GL/gl.h>

// Rise per frame, not per second: the intro brightens at the pace of the frame rate.
// Never reset, not even by a new context.

void cue_01_clear_frame()
{
    const double t = demo_time;
    if (t <= 5.7) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
    }
}

void cue_02_light_ramps_and_terrain()
{
    const double t = demo_time;
    if (t <= 91.35) {
        for (int i = 0; i < 3; i++) {
            timeline_state.light_ambient_ramp[i] += 0.00087;
            if (timeline_state.light_ambient_ramp[i] > 1.0f) {
                timeline_state.light_ambient_ramp[i] = 1.0f;
            }
            timeline_state.light_diffuse_ramp[i] += 0.00175;
            if (timeline_state.light_diffuse_ramp[i] > 1.0f) {
                timeline_state.light_diffuse_ramp[i] = 1.0f;
            }
        }
        timeline_state.light_ambient_ramp[3] = 1.0f;
        timeline_state.light_diffuse_ramp[3] = 1.0f;
        glLightfv(GL_LIGHT1, GL_AMBIENT, timeline_state.light_ambient_ramp);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, timeline_state.light_diffuse_ramp);
        draw_terrain();
    }
}

void cue_03_quad_chain()
{
    const double t = demo_time;
    if (t > 17.85 && t < 92.35) {
        draw_quad_chain();
    }
}

void cue_04_wide_view_and_fog()
{
    const double t = demo_time;
    if (t >= 91.35 && t < 92.35) {
        field_of_view = 135.0f;
        set_projection(640, 480);
        glEnable(GL_FOG);
    }
}

void cue_05_blue_grey_terrain()
{
    const double t = demo_time;
    if (t >= 91.35 && t < 118.32) {
        glClearColor(0.3f, 0.3f, 0.4f, 0.5f);
        glColor3f(1.0f, 1.0f, 1.0f);
        draw_terrain();
    }
}

void cue_06_filter_picture()
{
    const double t = demo_time;
    if (t < 118.32) {
        glDisable(GL_LIGHTING);
        glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        if (t < 91.35) {
            filter_textures[0].bind();
        }
        if (t >= 91.35) {
            filter_textures[1].bind();
        }
        draw_screen_quad(640, 480);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
    }
}

void cue_07_blurred_scroll_plane()
{
    const double t = demo_time;
    if (t >= 50.765507 && t < 63.27) {
        set_render_texture_viewport();
        draw_scroll_plane();
        copy_to_render_texture(640, 480, GL_RGB);
        draw_radial_blur(8, 0.01f, 640, 480);
    }
}

// The mask darkens the frame, then the logo is added at the fade level. The mask's test
// uses the level the previous frame left, so it stops one frame after the logo.
void cue_08_author_logo()
{
    const double t = demo_time;
    if (t >= 64.27 && t < 71.05) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        picture_textures[4].bind();
        if (timeline_state.author_logo_fade >= 0.22) {
            draw_screen_quad(640, 480);
        }
        if (t >= 69.78) {
            timeline_state.author_logo_fade = 1.0 - (t - 69.78);
        }
        if (timeline_state.author_logo_fade < 0.0f) {
            timeline_state.author_logo_fade = 0.0f;
        }
        glColor4f(timeline_state.author_logo_fade, timeline_state.author_logo_fade, timeline_state.author_logo_fade, timeline_state.author_logo_fade);
        glBlendFunc(GL_ONE, GL_ONE);
        picture_textures[2].bind();
        if (timeline_state.author_logo_fade >= 0.22) {
            draw_screen_quad(640, 480);
        }
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
    }
}

// As the author logo, drawn in the white that cue 6 left in this frame.
void cue_09_event_logo()
{
    const double t = demo_time;
    if (t >= 71.05 && t < 77.83) {
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        picture_textures[5].bind();
        if (timeline_state.event_logo_fade >= 0.22) {
            draw_screen_quad(640, 480);
        }
        if (t >= 76.56) {
            timeline_state.event_logo_fade = 1.0 - (t - 76.56);
        }
        if (timeline_state.event_logo_fade < 0.0f) {
            timeline_state.event_logo_fade = 0.0f;
        }
        glColor4f(timeline_state.event_logo_fade, timeline_state.event_logo_fade, timeline_state.event_logo_fade, timeline_state.event_logo_fade);
        glBlendFunc(GL_ONE, GL_ONE);
        picture_textures[6].bind();
        if (timeline_state.event_logo_fade >= 0.22) {
            draw_screen_quad(640, 480);
        }
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
}

// Added under the standing (GL_SRC_ALPHA, GL_ONE), so with weight fade x fade.
void cue_10_zeziv_picture()
{
    const double t = demo_time;
    if (t >= 98.14 && t < 104.07) {
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        if (t >= 102.8) {
            timeline_state.zeziv_fade = 1.0 - (t - 102.8);
        }
        if (timeline_state.zeziv_fade < 0.0f) {
            timeline_state.zeziv_fade = 0.0f;
        }
        glColor4f(timeline_state.zeziv_fade, timeline_state.zeziv_fade, timeline_state.zeziv_fade, timeline_state.zeziv_fade);
        picture_textures[3].bind();
        if (timeline_state.zeziv_fade >= 0.22) {
            draw_screen_quad(640, 480);
        }
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
    }
}

// Blends with whatever function is standing: (GL_ONE, GL_ONE) while a logo cue runs.
// Its fog range of 20 to 30 stays after 92.35 s.
void cue_41_sphere_mapped_tube()
{
    const double t = demo_time;
    if (t > 17.85 && t < 92.35) {
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glColor3f(1.0f, 1.0f, 1.0f);
        glFogf(GL_FOG_START, 20.0f);
        glFogf(GL_FOG_END, 30.0f);
        glEnable(GL_BLEND);
        base_textures[1].bind();
        glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        draw_tube();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
}
