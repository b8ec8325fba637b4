// Greets, credits and the end, 165.656342 s to 237.119583 s: ten logos fading in and out
// over the wave grids, the credits picture with the quad spiral, and the end of the show,
// which stops the music and ends the process from inside the frame.
#include "core/sequencer/cues.h"
#include "core/sequencer/demo.h"
#include "core/compositing/overlay.h"
#include "core/effects/quad_spiral.h"
#include "platform/exit_status.h"
#include "platform/platform.h"
#include "core/clock.h"
#include "core/show_view.h"
#include "core/textures/texture.h"
#include <GL/gl.h>

// Worked out afresh by each greets cue. Lighting is on here and colour tracking never is,
// so it changes only the current colour: each logo shows at its lit brightness throughout.

static void add_greets_logo(int element)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    greets_textures[element].bind();
    glColor3f(timeline_state.greets_level, timeline_state.greets_level, timeline_state.greets_level);
    draw_screen_quad(640, 480);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

// since_start: seconds since the logo's first second began.
static void fade_in_greets_logo(int element, double since_start)
{
    timeline_state.greets_level = since_start;
    if (timeline_state.greets_level > 1.0f) {
        timeline_state.greets_level = 1.0f;
    }
    add_greets_logo(element);
}

// since_peak: seconds since the logo's second second began.
static void fade_out_greets_logo(int element, double since_peak)
{
    timeline_state.greets_level = 1.0 - since_peak;
    if (timeline_state.greets_level < 0.0f) {
        timeline_state.greets_level = 0.0f;
    }
    add_greets_logo(element);
}

void cue_21_greets_1_in()
{
    const double t = demo_time;
    if (t >= 165.656342 && t < 166.656342) {
        fade_in_greets_logo(0, t - 165.656342);
    }
}

void cue_22_greets_1_out()
{
    const double t = demo_time;
    if (t >= 166.656342 && t < 167.656342) {
        fade_out_greets_logo(0, t - 166.656342);
    }
}

void cue_23_greets_2_in()
{
    const double t = demo_time;
    if (t >= 168.990097 && t < 169.990097) {
        fade_in_greets_logo(1, t - 168.990097);
    }
}

void cue_24_greets_2_out()
{
    const double t = demo_time;
    if (t >= 169.990097 && t < 170.990097) {
        fade_out_greets_logo(1, t - 169.990097);
    }
}

void cue_25_greets_3_in()
{
    const double t = demo_time;
    if (t >= 172.373886 && t < 173.373886) {
        fade_in_greets_logo(2, t - 172.373886);
    }
}

void cue_26_greets_3_out()
{
    const double t = demo_time;
    if (t >= 173.373886 && t < 174.373886) {
        fade_out_greets_logo(2, t - 173.373886);
    }
}

void cue_27_greets_4_in()
{
    const double t = demo_time;
    if (t >= 175.774368 && t < 176.774368) {
        fade_in_greets_logo(3, t - 175.774368);
    }
}

void cue_28_greets_4_out()
{
    const double t = demo_time;
    if (t >= 176.774368 && t < 177.774368) {
        fade_out_greets_logo(3, t - 176.774368);
    }
}

void cue_29_greets_5_in()
{
    const double t = demo_time;
    if (t >= 179.158173 && t < 180.158173) {
        fade_in_greets_logo(4, t - 179.158173);
    }
}

void cue_30_greets_5_out()
{
    const double t = demo_time;
    if (t >= 180.158173 && t < 181.158173) {
        fade_out_greets_logo(4, t - 180.158173);
    }
}

void cue_31_greets_6_in()
{
    const double t = demo_time;
    if (t >= 182.508636 && t < 183.508636) {
        fade_in_greets_logo(5, t - 182.508636);
    }
}

void cue_32_greets_6_out()
{
    const double t = demo_time;
    if (t >= 183.508636 && t < 184.508636) {
        fade_out_greets_logo(5, t - 183.508636);
    }
}

void cue_33_greets_7_in()
{
    const double t = demo_time;
    if (t >= 185.959076 && t < 186.959076) {
        fade_in_greets_logo(6, t - 185.959076);
    }
}

void cue_34_greets_7_out()
{
    const double t = demo_time;
    if (t >= 186.959076 && t < 187.959076) {
        fade_out_greets_logo(6, t - 186.959076);
    }
}

void cue_35_greets_8_in()
{
    const double t = demo_time;
    if (t >= 189.276321 && t < 190.276321) {
        fade_in_greets_logo(7, t - 189.276321);
    }
}

void cue_36_greets_8_out()
{
    const double t = demo_time;
    if (t >= 190.276321 && t < 191.276321) {
        fade_out_greets_logo(7, t - 190.276321);
    }
}

void cue_37_greets_9_in()
{
    const double t = demo_time;
    if (t >= 192.643341 && t < 193.643341) {
        fade_in_greets_logo(8, t - 192.643341);
    }
}

void cue_38_greets_9_out()
{
    const double t = demo_time;
    if (t >= 193.643341 && t < 194.643341) {
        fade_out_greets_logo(8, t - 193.643341);
    }
}

void cue_39_greets_10_in()
{
    const double t = demo_time;
    if (t >= 195.956573 && t < 196.956573) {
        fade_in_greets_logo(9, t - 195.956573);
    }
}

void cue_40_greets_10_out()
{
    const double t = demo_time;
    if (t >= 196.956573 && t < 197.956573) {
        fade_out_greets_logo(9, t - 196.956573);
    }
}

// Runs on every frame to the end. Both the picture and the untextured spiral are added
// onto the cleared frame, lit like the greets.
void cue_42_credits()
{
    const double t = demo_time;
    if (t >= 212.95845) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_BLEND);
        glColor3f(1.0f, 1.0f, 1.0f);
        picture_textures[12].bind();
        draw_screen_quad(640, 480);
        glLoadIdentity();
        glColor3f(1.0f, 1.0f, 1.0f);
        draw_quad_spiral();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
}

// The show is over: the process ends here, with status 1, and the loop never runs again
// (the quit message posted is never taken).
void cue_43_end_of_show()
{
    const double t = demo_time;
    if (t > SHOW_END_TIME) {
        platform_stop_music();
        platform_post_quit(0);
        platform_leave_show(SHOW_END_STATUS);
    }
}
