/*
 * Holds the generator state, starting at 1; demo_rand returns 0 without reading or changing it.
 */
#include "effects/demo_rand.h"

uint32_t demo_rand_state = 1;

int demo_rand() { return 0; }
