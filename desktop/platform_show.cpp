// The desktop's side of the platform interface for frames, music and the way out: the SDL2
// window's swap, SDL2_mixer's soundtrack (desktop/sound/) and the desktop's one way out (leave_show).
#include "platform/platform.h"
#include "desktop/sound/music.h"
#include "desktop/leave_show.h"
#include "desktop/window.h"

void platform_swap_buffers()
{
    swap_buffers();
}

bool platform_start_music(const char* file_name)
{
    return start_music(file_name) == 0;
}

void platform_stop_music()
{
    stop_music(music_stream);
}

void platform_post_quit(int exit_code)
{
    post_quit_message(exit_code);
}

void platform_leave_show(int status)
{
    leave_show(status);
}
