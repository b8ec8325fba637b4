/*
 * Holds the chain length (1) and pulse (3.0); draw_quad_chain has an empty body and reads neither.
 */
#include "effects/quad_chain.h"

int chain_length = 1;
float chain_pulse = 3.0f;

void draw_quad_chain() {}
