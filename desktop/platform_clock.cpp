// The desktop's counter for the demo clock: SDL's performance counter.
#include "platform/platform.h"
#include <SDL.h>

int64_t platform_counter()
{
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

int64_t platform_counter_frequency()
{
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}
