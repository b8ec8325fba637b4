// The 43 cues of the show, one function each, in the files of their acts. draw_frame
// calls every one of them on every frame; each tests demo_time against its own window.
#pragma once

// First act: the landscape intro, 0 s to 118.32 s (act_intro.cpp).
void cue_01_clear_frame();
void cue_02_light_ramps_and_terrain();
void cue_03_quad_chain();
void cue_04_wide_view_and_fog();
void cue_05_blue_grey_terrain();
void cue_06_filter_picture();
void cue_07_blurred_scroll_plane();
void cue_08_author_logo();
void cue_09_event_logo();
void cue_10_zeziv_picture();
void cue_41_sphere_mapped_tube();

// Second act: flashes, cube lattice, pictures, particles and wave grids (act_lattice.cpp).
void cue_11_clear_and_normal_view();
void cue_12_black_fog();
void cue_13_cube_lattice();
void cue_14_white_flash();
void cue_15_picture_state();
void cue_16_demobilde5_picture();
void cue_17_particle_state();
void cue_18_blurred_particles();
void cue_19_fog_and_lighting_on();
void cue_20_blurred_wave_grids();

// Greets, credits and the end (act_greets.cpp).
void cue_21_greets_1_in();
void cue_22_greets_1_out();
void cue_23_greets_2_in();
void cue_24_greets_2_out();
void cue_25_greets_3_in();
void cue_26_greets_3_out();
void cue_27_greets_4_in();
void cue_28_greets_4_out();
void cue_29_greets_5_in();
void cue_30_greets_5_out();
void cue_31_greets_6_in();
void cue_32_greets_6_out();
void cue_33_greets_7_in();
void cue_34_greets_7_out();
void cue_35_greets_8_in();
void cue_36_greets_8_out();
void cue_37_greets_9_in();
void cue_38_greets_9_out();
void cue_39_greets_10_in();
void cue_40_greets_10_out();
void cue_42_credits();
void cue_43_end_of_show();
