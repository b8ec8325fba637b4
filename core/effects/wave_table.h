// Wave table: the fixed random relief under the wave grids.
#pragma once

constexpr int WAVE_TABLE_ROWS = 20;
constexpr int WAVE_TABLE_COLUMNS = 16;
extern float wave_heights[WAVE_TABLE_ROWS][WAVE_TABLE_COLUMNS];  // [row][column], -5..5

void init_wave_table();
