/*
 * Holds a zero-filled table of wave heights, rows by columns; init_wave_table has an empty body
 * and leaves it zero.
 */
#include "effects/wave_table.h"

float wave_heights[WAVE_TABLE_ROWS][WAVE_TABLE_COLUMNS] = {};

void init_wave_table() {}
