/*
 * Defines the window globals with their starting values and gives each window function an empty
 * body, with open_window returning false every time.
 */
#include "shell/window.h"

SDL_Window* main_window = nullptr;
SDL_Window* device_context = nullptr;
SDL_GLContext gl_context = nullptr;
bool fullscreen = true;
bool window_active = true;
bool key_down[KEY_COUNT] = {};
float field_of_view = 45.0f;

bool open_window(const char*, int, int, int, bool) { return false; }
void close_window() {}
void handle_window_event(const SDL_Event&) {}
void set_projection(int, int) {}
void set_render_texture_viewport() {}
void restore_desktop() {}
