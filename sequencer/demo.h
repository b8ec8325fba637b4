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

// Timeline state carried between frames.
extern float zeziv_fade;              // brightness of the zeziv picture, 1 after start-up
extern float event_logo_fade;         // brightness of the event logo, 1 after start-up
extern float author_logo_fade;        // brightness of the author logo, 1 after start-up
extern float light_ambient_ramp[4];   // GL_LIGHT1 ambient while the intro brightens
extern float light_diffuse_ramp[4];   // GL_LIGHT1 diffuse while the intro brightens
extern float flash_level;             // brightness of the latest white flash
extern float greets_level;            // brightness worked out by the latest greets cue

// Loading screen, GL state, all pictures, effect tables, fades and music. Always true.
bool init_demo();
// One frame of the show at demo_time. Returns true; after the last moment of the show
// it stops the music and ends the process with status 1 instead of returning.
bool draw_frame();
