// Wave table: the fixed random relief that the wave grids lift their corners by.
// Filled from the shared sequence at start-up; unlike the other reliefs its edges keep
// their random values.
#include "core/effects/wave_table.h"

#include "core/effects/demo_rand.h"

float wave_heights[WAVE_TABLE_ROWS][WAVE_TABLE_COLUMNS] = {};

void init_wave_table()
{
    for (int row = 0; row < WAVE_TABLE_ROWS; ++row) {
        for (int column = 0; column < WAVE_TABLE_COLUMNS; ++column) {
            wave_heights[row][column] = static_cast<float>(demo_rand() % 11 - 5);
        }
    }
}
