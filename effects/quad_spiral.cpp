/*
 * Defines draw_quad_spiral, whose body is empty, so a call draws nothing and changes no state.
 */
#include "effects/quad_spiral.h"

void draw_quad_spiral() {}
