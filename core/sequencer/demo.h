// The show: its one-time set-up in a new GL context, and the timeline that decides on
// every frame, from demo_time alone, what is drawn.
#pragma once

// The show's last moment, seconds: the first frame drawn after it ends the process.
constexpr double SHOW_END_TIME = 237.119583;

// Start-up parameters, never written.
extern const float light1_ambient[4];
extern const float light1_diffuse[4];
extern const float light1_position[4];
extern const int fog_modes[3];
extern const int fog_mode_choice;
extern const float fog_colour[4];
extern const float black_fog_colour[4];

// The timeline's own state carried between frames (each effect keeps its own beside it).
struct TimelineState {
    float zeziv_fade;              // brightness of the zeziv picture, 1 after start-up
    float event_logo_fade;         // brightness of the event logo, 1 after start-up
    float author_logo_fade;        // brightness of the author logo, 1 after start-up
    float light_ambient_ramp[4];   // GL_LIGHT1 ambient while the intro brightens
    float light_diffuse_ramp[4];   // GL_LIGHT1 diffuse while the intro brightens
    float flash_level;             // brightness of the latest white flash
    float greets_level;            // brightness worked out by the latest greets cue
};
extern TimelineState timeline_state;
// The timeline's state as a fresh start has it: the fades at 1, the ramps and levels at 0.
void reset_timeline_state();

// The start-up's depth test (less or equal, depth cleared to 1), smooth shading, clear
// colour (black, alpha 0.5) and perspective hint.
void set_start_depth_and_shading();
// The start-up's light and fog: GL_LIGHT1 (ambient, diffuse, the positional light at the
// eye) and lighting switched on; linear fog from 10 to 35 in the grey-blue fog colour, off.
void set_start_light_and_fog();
// The show's set-up in the current context: shows the loading picture (one buffer swap),
// sets the fixed GL state, the light and the fog, loads all 29 pictures, makes the render
// texture, fills the effects' tables, resets the intro fades and starts the music. Always
// true. Leaves for the first frame: depth test on (GL_LEQUAL), lighting and GL_LIGHT1 on,
// fog set up but off, blending off with (GL_SRC_ALPHA, GL_ONE), texturing off, colour
// (1, 1, 1, 0.5), the 640x480 projection and the identity modelview matrix.
bool init_demo();
// The start-up's tables and levels, in init_demo's order: the landscape's, the scroll plane's
// and the wave grids' reliefs and the particles, all drawn from the random sequence where it
// stands, and the intro fades at 1.
void fill_show_tables();
// One frame of the show at demo_time, drawn over whatever the last frame left (GL state and
// pixels). Returns true; after the last moment of the show it stops the music and leaves
// with status 1 (leave_show) instead of returning.
bool draw_frame();
// The end of every frame that goes on, seen or captured, in any shell: the clock is read for
// the next frame, then the frame just drawn is shown (platform_swap_buffers).
void end_frame();
