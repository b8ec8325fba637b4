// The show's set-up in a new GL context: the loading picture first, then the fixed GL
// state, the light and the fog, all 29 pictures, the render texture, the effects' tables,
// the intro fade levels and the music. Runs again in every context a fullscreen toggle makes.
#include "core/sequencer/demo.h"
#include "core/sequencer/show_files.h"
#include "core/compositing/overlay.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/particles.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/effects/wave_table.h"
#include "platform/platform.h"
#include "core/show_view.h"
#include "core/textures/texture.h"
#include <GL/gl.h>

const float light1_ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float light1_diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// One unit along +z in eye space: the modelview matrix is the identity when it is set.
const float light1_position[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const int fog_modes[3] = {GL_EXP, GL_EXP2, GL_LINEAR};
const int fog_mode_choice = 2;  // linear
const float fog_colour[4] = {0.3f, 0.3f, 0.4f, 1.0f};


// Where each file of SHOW_PICTURE_FILES goes, in the same (load) order.
static Texture* const show_pictures[SHOW_PICTURE_COUNT] = {
    &loading_texture[0],
    &base_textures[0], &base_textures[1], &base_textures[2],
    &picture_textures[0], &picture_textures[1], &picture_textures[2], &picture_textures[3],
    &picture_textures[4], &picture_textures[5], &picture_textures[6], &picture_textures[7],
    &picture_textures[8], &picture_textures[9], &picture_textures[10], &picture_textures[11],
    &picture_textures[12],
    &filter_textures[0], &filter_textures[1],
    &greets_textures[0], &greets_textures[1], &greets_textures[2], &greets_textures[3],
    &greets_textures[4], &greets_textures[5], &greets_textures[6], &greets_textures[7],
    &greets_textures[8], &greets_textures[9],
};

void set_start_depth_and_shading()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void set_start_light_and_fog()
{
    glLightfv(GL_LIGHT1, GL_AMBIENT, light1_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_position);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glFogi(GL_FOG_MODE, fog_modes[fog_mode_choice]);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    // Fog itself stays off until the timeline switches it on at 91.35 s.
    glFogf(GL_FOG_START, 10.0f);
    glFogf(GL_FOG_END, 35.0f);
}

// A picture that cannot be read stays the checker and music that cannot start leaves the
// show silent; neither stops the set-up, so this always returns true.
bool init_demo()
{
    show_pictures[0]->load_jpeg(SHOW_PICTURE_FILES[0], false);
    set_start_depth_and_shading();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_projection(640, 480);

    // On screen, unlit, before any other file is opened; it stays while the rest loads.
    loading_texture[0].bind();
    glColor3f(1.0f, 1.0f, 1.0f);
    draw_screen_quad(640, 480);
    platform_swap_buffers();

    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // The timeline's standing blend function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    set_start_light_and_fog();

    for (int i = 1; i < SHOW_PICTURE_COUNT; i++) {
        show_pictures[i]->load_jpeg(SHOW_PICTURE_FILES[i], false);
    }
    create_render_texture();

    fill_show_tables();
    init_tube();

    platform_start_music(MUSIC_FILE_NAME);
    return true;
}

// The tables all draw from the one random sequence, so this order fixes their contents.
void fill_show_tables()
{
    init_terrain();
    init_scroll_plane();
    init_cube_field();
    init_wave_table();
    // The fades only: a start-up after F1 keeps the light ramps where the show had them.
    timeline_state.zeziv_fade = 1.0f;
    timeline_state.event_logo_fade = timeline_state.zeziv_fade;
    timeline_state.author_logo_fade = timeline_state.event_logo_fade;
    init_particles();
}
