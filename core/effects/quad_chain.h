// Quad chain: a growing chain of blended squares winding into the depth.
#pragma once

constexpr int CHAIN_MAX_LENGTH = 10;
extern int chain_length;    // squares drawn, 1..10
extern float chain_pulse;   // extra distance toward the viewer; 3 outside the pulse windows

void draw_quad_chain();
// The length and the pulse back as the program starts with them (a seek back).
void rewind_quad_chain();
