// The browser's side of the platform interface (platform/platform.h): the page's clock,
// the canvas's frame, files from emscripten's in-memory file system (the page preloads the
// show's folder into it), JPEG through stb_image, the soundtrack through Web Audio and the
// way out, which ends the loop and hands the sync log to the page.
#include "platform/platform.h"
#include "platform/platform_files.h"
#include "web/shell/web_shell.h"
#include "core/clock.h"
#include "core/show_view.h"

#include <GL/gl.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>
#include <cstdlib>

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

int64_t platform_counter()
{
    // performance.now() in microseconds: fine enough for a frame, exact in an int64_t.
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

int64_t platform_counter_frequency()
{
    return 1000000;
}

// The page shows the canvas when the frame's task returns; only the bars are left to do.
void platform_swap_buffers()
{
    finish_show_picture(false);
}

bool platform_gl_context_current()
{
    return emscripten_webgl_get_current_context() != 0;
}

// stb_image, as emscripten ships it: baseline and progressive JPEG. It decodes in one go, so
// the size is checked from the header first, as the desktop does.
PictureDecode platform_decode_jpeg(const unsigned char* bytes, size_t size, bool grey, int max_side,
                                   unsigned char** pixels, int* width, int* height, char* why,
                                   size_t why_size)
{
    *pixels = nullptr;
    if (size > 0x7FFFFFFF) {
        say_why(why, why_size, "too large a file");
        return PictureDecode::refused;
    }
    const int length = static_cast<int>(size);
    int w = 0;
    int h = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
        say_why(why, why_size, "%s", stbi_failure_reason());
        return PictureDecode::refused;
    }
    if (w <= 0 || h <= 0) {
        say_why(why, why_size, "no image");
        return PictureDecode::refused;
    }
    if (w > max_side || h > max_side) {
        say_why(why, why_size, "%dx%d is too large", w, h);
        return PictureDecode::refused;
    }
    unsigned char* decoded = stbi_load_from_memory(bytes, length, &w, &h, &channels, grey ? 1 : 3);
    if (!decoded) {
        say_why(why, why_size, "%s", stbi_failure_reason());
        return PictureDecode::refused;
    }
    *pixels = decoded;
    *width = w;
    *height = h;
    return PictureDecode::decoded;
}

bool platform_start_music(const char* file_name)
{
    return web_page_start_music(file_name) != 0;
}

void platform_stop_music()
{
    web_page_stop_music();
}

void platform_post_quit(int exit_code)
{
    quit_posted = true;
    quit_code = exit_code;
}

void platform_leave_show(int status)
{
    platform_stop_music();
    stop_listening();
    // The log's text as the desktop writes it, through the in-memory file system; the page
    // offers the file as a download.
    bool log_written = false;
    if (sync_tick_count > 0) {
        FILE* file = std::fopen(SYNC_LOG_PAGE_FILE, "w");
        if (file) {
            print_sync_log(file);
            log_written = std::fclose(file) == 0;
        }
        if (!log_written) {
            std::fprintf(stderr, "sync: cannot write the log\n");
        }
    }
    web_page_show_ended(status, log_written ? SYNC_LOG_PAGE_FILE : "");
    // Ends the main loop from inside the frame: the runtime unwinds to the page's event loop.
    emscripten_force_exit(status);
    __builtin_unreachable();
}
