// The one window and its OpenGL context: opening (with the optional fullscreen mode
// change), tearing down, the event handler that keeps key and activity flags, and the
// projection set through show_view.h.
#pragma once
#include "core/show_view.h"
#include "platform/keys.h"
#include <SDL.h>

extern char window_title[];       // caption of the window
extern int window_width;          // client width of the first window, pixels
extern int window_height;         // client height of the first window, pixels


// The frame buffer the window asks for. Built on the first open_window and kept as built.
struct PixelFormat {
    int color_bits;      // bits per pixel of colour, alpha excluded; 0 until the first open_window
    int depth_bits;      // 16
    int stencil_bits;    // 0: no stencil
    bool double_buffer;  // true
    bool rgba;           // true: RGBA, not colour-index
};

extern SDL_Window* main_window;          // the window; null while closed
extern SDL_Window* device_context;       // the window whose buffers are swapped; null while closed
extern SDL_GLContext gl_context;         // the GL context; null while closed
extern bool fullscreen;                  // the program's fullscreen mode is in force
extern bool desktop_fullscreen;          // fullscreen fills the desktop without a mode change
extern int multisample_count;            // samples a pixel asked for (--msaa); 0 = none
extern bool window_active;               // false only while the window is minimised
extern bool key_down[KEY_COUNT];         // one flag per virtual-key code, set on key-down and
                                         // cleared on key-up, except for space, F1 and Escape:
                                         // those stay set until the loop acts and clears them
extern PixelFormat pixel_format;         // frame buffer attributes, from the first open_window
extern Uint32 quit_event_type;           // SDL event type of the quit message; user.code = exit code
extern bool open_declined;               // the latest open_window failed because the user said No
                                         // to the windowed mode offered for a refused fullscreen
extern bool window_stays_hidden;         // the window is never shown (a capture where no
                                         // off-screen driver exists draws into a hidden one)

// Opens the window (changing the display mode first when fullscreen_flag is set, or filling
// the desktop when desktop_fullscreen is), makes its GL context current, fits the show's
// picture into its drawable and then runs the show's whole start-up, init_demo: the loading
// picture, all 29 pictures, the effects' tables and the music. width and height are the
// client size in points. False after any failure, which has been reported in a box and torn
// down; open_declined tells the user's No apart.
bool open_window(const char* title, int width, int height, int bits, bool fullscreen_flag);
// Tears down in a fixed order: the desktop's mode back (when fullscreen), the context, the
// window. Safe with any part missing. Leaves the music, the keys and the projection alone.
void close_window();
// Handles one window event as the window procedure would (keys, activation, size, close).
// A close request stops the music and posts the quit message; a new size fits the picture
// to the drawable again. A key-up leaves the flags of space, F1 and Escape set, so that a
// press and its release taken together still count.
void handle_window_event(const SDL_Event& event);
// Makes the frame in the back buffer ready to be seen: black bars around the picture, and an
// opaque alpha where the window system would blend with it.
void finish_picture();
// Shows the frame drawn in the back buffer, finished as finish_picture does.
void swap_buffers();

// Gives the desktop back its own display mode and shows the cursor; safe to call at any
// time and more than once.
void restore_desktop();

// Virtual-key code of an SDL key (letters as 'A'..'Z', digits as '0'..'9'); 0 for keys
// that have none.
int virtual_key_code(SDL_Keycode key);

// Posts the quit message carrying the process exit code; the main loop ends on taking it.
void post_quit_message(int exit_code);

// Modal boxes without an owner window. A box that cannot be shown writes its text on
// stderr instead and counts as neither Yes nor No. SIGINT, SIGTERM or SIGHUP while a box is
// up takes the box down and ends the program through leave_show with status 0, unless the
// program is on its way out already (then the box counts as neither).
enum class BoxAnswer { yes, no, other };
constexpr Uint32 BOX_STOP = SDL_MESSAGEBOX_ERROR;
constexpr Uint32 BOX_EXCLAMATION = SDL_MESSAGEBOX_WARNING;
constexpr Uint32 BOX_INFORMATION = SDL_MESSAGEBOX_INFORMATION;
constexpr Uint32 BOX_QUESTION = SDL_MESSAGEBOX_INFORMATION;  // SDL has no question icon
BoxAnswer ask_yes_no(const char* text, const char* caption, Uint32 icon);
void show_message(const char* text, const char* caption, Uint32 icon);
