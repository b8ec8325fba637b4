// Environment-mapped tube: nine joined cylinders streaming toward the viewer, swinging
// for a while after a kick.
#pragma once
#include <GL/glu.h>

extern GLUquadric* tube_quadric;
extern float tube_kick;    // 35 inside the kick window, then down by 0.05 per call to 0
extern float tube_tilt;    // degrees
extern float tube_roll;    // degrees
extern float tube_scroll;  // (0, 16] once wrapped

void init_tube();
void draw_tube();
// The kick, the swing and the scroll back as the program starts with them (a seek back);
// the quadric stays.
void rewind_tube();
