// The one window and its OpenGL context: opening (with the optional fullscreen mode
// change), tearing down, the event handler that keeps key and activity flags, and the
// viewport and perspective projection.
#pragma once
#include <SDL.h>

// Indices into key_down: the virtual-key codes of the keys the program acts on.
constexpr int VK_SPACE = 0x20;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_F1 = 0x70;
constexpr int KEY_COUNT = 256;

extern SDL_Window* main_window;          // the window; null while closed
extern SDL_Window* device_context;       // the window whose buffers are swapped; null while closed
extern SDL_GLContext gl_context;         // the GL context; null while closed
extern bool fullscreen;                  // the 640x480 fullscreen mode is in force
extern bool window_active;               // false only while the window is minimised
extern bool key_down[KEY_COUNT];         // one flag per virtual-key code, set on key-down
extern float field_of_view;              // vertical field of view, degrees

bool open_window(const char* title, int width, int height, int bits, bool fullscreen_flag);
void close_window();
// Handles one window event as the window procedure would (keys, activation, size, close).
void handle_window_event(const SDL_Event& event);
void set_projection(int width, int height);
void set_render_texture_viewport();

// Gives the desktop back its own display mode and shows the cursor; safe to call at any
// time and more than once. Every way out of the program ends up here.
void restore_desktop();
