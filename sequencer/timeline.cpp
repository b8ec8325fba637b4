/*
 * Defines the light ramps, flash and greets levels at zero; draw_frame just returns true.
 */
#include "sequencer/demo.h"

float light_ambient_ramp[4] = {};
float light_diffuse_ramp[4] = {};
float flash_level = 0.0f;
float greets_level = 0.0f;

bool draw_frame() { return true; }
