// Full-window overlays in pixel space: pictures, masks, fades and flat flashes.
#pragma once

void begin_ortho(int width, int height);
void end_ortho();
void draw_screen_quad(int width, int height);
void draw_plain_quad(int width, int height);
