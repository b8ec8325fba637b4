// The one pseudo-random sequence of the show: starts at 1, never reseeded, so every
// run builds the same hills, reliefs and particles. Only a seek back starts it over.
#pragma once
#include <cstdint>

extern uint32_t demo_rand_state;  // starts at 1

// Next value of the sequence, 0 to 32767.
int demo_rand();
// Back to the first value, as the program starts (a seek back to the show's start).
void rewind_demo_rand();
