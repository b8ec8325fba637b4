/*
 * Defines the three picture fades at full brightness; init_demo only returns true.
 */
#include "sequencer/demo.h"

float zeziv_fade = 1.0f;
float event_logo_fade = 1.0f;
float author_logo_fade = 1.0f;

bool init_demo() { return true; }
