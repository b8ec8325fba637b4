// Wave grids: two swaying, breathing textured height-field sheets.
#pragma once

void draw_wave_grids();
