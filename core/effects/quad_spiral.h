// Quad spiral: one hundred squares coiling out of the depth and turning with the clock.
#pragma once

void draw_quad_spiral();
