/*
 * Defines draw_wave_grids, whose body is empty, so a call draws nothing and changes no state.
 */
#include "effects/wave_grids.h"

void draw_wave_grids() {}
