// What the show's core (core/: the clock, the picture's fit, the sequencer, the effects,
// compositing and texture upload) asks of the platform it runs on, and nothing more: it calls
// GL, and for everything else these functions. Each shell implements all of them:
//   desktop  desktop/platform_clock.cpp, desktop/platform_pictures.cpp,
//            desktop/platform_show.cpp (SDL2, SDL2_mixer through desktop/sound/, TurboJPEG)
//   browser  web/shell/platform_web.cpp (emscripten's html5.h, Web Audio, stb_image)
// except platform_read_file, which both take from platform/platform_files.cpp (stdio).
// The core includes no window-system or sound header (tests/layout/core_boundary.sh).
// The key codes (platform/keys.h) and the exit statuses (platform/exit_status.h) are shared
// the same way.
#pragma once
#include <cstddef>
#include <cstdint>

// --- The clock ---------------------------------------------------------------------------

// A counter that only moves forward, in ticks of 1 / platform_counter_frequency() seconds.
int64_t platform_counter();
int64_t platform_counter_frequency();

// --- Frames ------------------------------------------------------------------------------

// Shows the frame drawn: the bars around the picture are finished first (show_view), then
// the frame goes to the screen. The GL state is left as it was.
void platform_swap_buffers();
// Whether a GL context is current; GL objects outliving theirs are then released without
// any GL call.
bool platform_gl_context_current();

// --- Files and pictures ------------------------------------------------------------------

// The whole file called `name` (a path relative to the show's folder) in one malloc'd
// buffer of *size bytes, which the caller frees; null (nothing allocated, *size 0) when it
// cannot be read, is empty or is not a plain file.
unsigned char* platform_read_file(const char* name, size_t* size);

enum class PictureDecode {
    decoded,         // *pixels holds the picture
    refused,         // the bytes are no picture the show can use; `why` says what is wrong
    no_decoder,      // the decoder itself could not be started
};
// Decodes the JPEG image in bytes[0..size) into a new malloc'd buffer of width x height
// pixels, top row first, packed: 1 byte a pixel (grey) or 3 (RGB). Anything that does not
// decode cleanly is refused, and so is a picture with a side above max_side pixels (the GL's
// largest texture). `why` gets a few words for the caller's line (NUL-terminated, cut to
// why_size). The caller frees *pixels.
PictureDecode platform_decode_jpeg(const unsigned char* bytes, size_t size, bool grey, int max_side,
                                   unsigned char** pixels, int* width, int* height, char* why,
                                   size_t why_size);

// --- Music -------------------------------------------------------------------------------

// Starts the soundtrack (a file of the show's folder) once from its start, now; while it
// plays a further call leaves it playing where it is. False when the show goes on silently,
// after one line on stderr naming the cause.
bool platform_start_music(const char* file_name);
// Stops the soundtrack; nothing happens when none plays.
void platform_stop_music();

// --- Ending ------------------------------------------------------------------------------

// Asks the shell's loop to end with exit_code once it next looks (the desktop's quit
// message).
void platform_post_quit(int exit_code);
// Ends the show here and now with `status`, through the shell's one way out (music
// stopped, the sync log written or offered); never returns to the caller.
[[noreturn]] void platform_leave_show(int status);
