// The show's score: every frame walks all 43 cues in their fixed order. The windows
// alone decide what is drawn; GL state flows from cue to cue and frame to frame.
#include "core/sequencer/demo.h"
#include "core/sequencer/cues.h"
#include "core/clock.h"
#include "platform/platform.h"

// The same values reset_timeline_state puts back, so a rewound show starts like a fresh one;
// fill_show_tables then sets the three fades to 1 again.
TimelineState timeline_state = {1.0f, 1.0f, 1.0f, {}, {}, 0.0f, 0.0f};

void reset_timeline_state()
{
    timeline_state = TimelineState{1.0f, 1.0f, 1.0f, {}, {}, 0.0f, 0.0f};
}

// Every cue is called on every frame, and each one checks its own window against demo_time. The
// call order matters: each cue meets the GL state that the earlier cues left. Cue 41 belongs to
// the first act, but it is called after the greets.
bool draw_frame()
{
    cue_01_clear_frame();
    cue_02_light_ramps_and_terrain();
    cue_03_quad_chain();
    cue_04_wide_view_and_fog();
    cue_05_blue_grey_terrain();
    cue_06_filter_picture();
    cue_07_blurred_scroll_plane();
    cue_08_author_logo();
    cue_09_event_logo();
    cue_10_zeziv_picture();

    cue_11_clear_and_normal_view();
    cue_12_black_fog();
    cue_13_cube_lattice();
    cue_14_white_flash();
    cue_15_picture_state();
    cue_16_demobilde5_picture();
    cue_17_particle_state();
    cue_18_blurred_particles();
    cue_19_fog_and_lighting_on();
    cue_20_blurred_wave_grids();

    cue_21_greets_1_in();
    cue_22_greets_1_out();
    cue_23_greets_2_in();
    cue_24_greets_2_out();
    cue_25_greets_3_in();
    cue_26_greets_3_out();
    cue_27_greets_4_in();
    cue_28_greets_4_out();
    cue_29_greets_5_in();
    cue_30_greets_5_out();
    cue_31_greets_6_in();
    cue_32_greets_6_out();
    cue_33_greets_7_in();
    cue_34_greets_7_out();
    cue_35_greets_8_in();
    cue_36_greets_8_out();
    cue_37_greets_9_in();
    cue_38_greets_9_out();
    cue_39_greets_10_in();
    cue_40_greets_10_out();

    cue_41_sphere_mapped_tube();
    cue_42_credits();
    // After SHOW_END_TIME this frame stops the music and exits the process, so draw_frame never
    // returns then.
    cue_43_end_of_show();
    return true;
}

void end_frame()
{
    advance_demo_clock();
    platform_swap_buffers();
}
