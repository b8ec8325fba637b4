// The show's one pseudo-random generator: a 32-bit linear congruential sequence whose
// values decide the hills, the reliefs and the particles. Never reseeded.
#include "core/effects/demo_rand.h"

uint32_t demo_rand_state = 1;

int demo_rand()
{
    // Unsigned arithmetic wraps modulo 2^32, as the sequence requires.
    demo_rand_state = demo_rand_state * 214013u + 2531011u;
    return static_cast<int>((demo_rand_state >> 16) & 0x7FFFu);
}

void rewind_demo_rand()
{
    demo_rand_state = 1;
}
