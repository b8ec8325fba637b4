/*
 * Every overlay call here returns at once and draws nothing.
 */
#include "compositing/overlay.h"

void begin_ortho(int, int) {}
void end_ortho() {}
void draw_screen_quad(int, int) {}
void draw_plain_quad(int, int) {}
