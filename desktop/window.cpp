// The window and its GL context on SDL2: the display-mode check for fullscreen, creation
// in a fixed order with a message box for each failure, teardown, the event handler that
// plays the part of the window procedure, and the perspective projection.
#include "desktop/window.h"
#include "desktop/box_signals.h"
#include "desktop/display_watch.h"
#include "desktop/leave_show.h"
#include "core/show_view.h"
#include "desktop/sound/music.h"
#include "core/sequencer/demo.h"
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

char window_title[] = "Qorvel demo";
int window_width = SHOW_WIDTH;
int window_height = SHOW_HEIGHT;
SDL_Window* main_window = nullptr;
SDL_Window* device_context = nullptr;
SDL_GLContext gl_context = nullptr;
bool fullscreen = true;
bool desktop_fullscreen = false;
int multisample_count = 0;
bool window_active = true;
bool key_down[KEY_COUNT] = {};
PixelFormat pixel_format = {0, 16, 0, true, true};
Uint32 quit_event_type = 0;
bool open_declined = false;
bool window_stays_hidden = false;

static void print_box_text(const char* caption, const char* text)
{
    std::fprintf(stderr, "window: %s: ", caption);
    for (const char* c = text; *c; ++c) {
        std::fputc(*c == '\n' ? ' ' : *c, stderr);
    }
    std::fputc('\n', stderr);
}

// Returns the id of the button pressed, or -1 when the box could not be shown or was
// closed without an answer.
static int show_box(const char* text, const char* caption, Uint32 icon,
                    const SDL_MessageBoxButtonData* buttons, int button_count)
{
    SDL_MessageBoxData data{};
    data.flags = icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    data.title = caption;
    data.message = text;
    data.numbuttons = button_count;
    data.buttons = buttons;
    int button = -1;
    bool shown = false;
    if (boxes_have_a_display()) {
        begin_box_signals();
        shown = SDL_ShowMessageBox(&data, &button) == 0;
        // SIGINT, SIGTERM or SIGHUP while the box was up ends the program as it does
        // without a box: status 0, whatever the box was asking. A box shown on the way out
        // just ends, and the way out goes on.
        if (end_box_signals() != 0 && !leaving_show) {
            leave_show(0);
        }
    }
    // A box that failed, or "answered" by a helper that could not reach the display, may
    // mean the display is gone: then the show ends here.
    end_if_display_lost();
    if (!shown) {
        print_box_text(caption, text);
        return -1;
    }
    return button;
}

BoxAnswer ask_yes_no(const char* text, const char* caption, Uint32 icon)
{
    const SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    switch (show_box(text, caption, icon, buttons, 2)) {
    case 1:
        return BoxAnswer::yes;
    case 0:
        return BoxAnswer::no;
    default:
        return BoxAnswer::other;
    }
}

void show_message(const char* text, const char* caption, Uint32 icon)
{
    const SDL_MessageBoxButtonData ok = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    show_box(text, caption, icon, &ok, 1);
}

void post_quit_message(int exit_code)
{
    if (quit_event_type == 0) {
        quit_event_type = SDL_RegisterEvents(1);
    }
    SDL_Event event{};
    event.type = quit_event_type;
    event.user.code = exit_code;
    SDL_PushEvent(&event);
}

// Fullscreen means a real change of the display into exactly this mode, so only a mode the
// display lists counts; SDL would otherwise settle for the nearest one without saying so.
static bool find_display_mode(int width, int height, int bits, SDL_DisplayMode* found)
{
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height &&
            static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8 == bits) {
            *found = mode;
            return true;
        }
    }
    return false;
}

static bool on_wayland()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "wayland") == 0;
}

// SDL picks the window's visual while it creates the window, so the frame buffer that
// pixel_format describes is asked for here, just before SDL_CreateWindow. The colour bits
// count red, green and blue only, as a 32-bit desktop has 8 bits of each.
static bool request_pixel_format()
{
    int channel_bits = pixel_format.color_bits / 3 < 8 ? pixel_format.color_bits / 3 : 8;
    bool ok = SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel_bits) == 0;
    ok = SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel_bits) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel_bits) == 0 && ok;
    // On Wayland the compositor may blend with the frame's alpha: there the frame keeps an
    // alpha channel of its own, made opaque before each swap (finish_picture).
    ok = SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, on_wayland() ? 8 : 0) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pixel_format.depth_bits) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pixel_format.stencil_bits) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, pixel_format.double_buffer ? 1 : 0) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample_count > 0 ? 1 : 0) == 0 && ok;
    ok = SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample_count) == 0 && ok;
    // Everything is drawn with the fixed-function pipeline of GL 1.1.
    ok = SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0 && ok;
    return ok;
}

// The samples the context has, against those asked for: one line when fewer were given.
static void report_multisampling()
{
    if (multisample_count <= 0) {
        return;
    }
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    if (samples < multisample_count) {
        std::fprintf(stderr, "window: %dx multisampling is not offered here; drawing with %d samples\n",
                     multisample_count, samples);
    }
}

// Whether the frame's alpha reaches the screen: a window system that composites with it
// (Wayland) and a frame buffer that keeps alpha. Read once per context.
static bool frame_alpha_matters = false;

// Fits the picture to the drawable's pixels, which differ from the window's points on a
// scaled desktop.
static void fit_to_drawable()
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(main_window, &w, &h);
    fit_show_view(w, h);
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    frame_alpha_matters = alpha_bits > 0 && on_wayland();
}

static bool fail_open(const char* text)
{
    close_window();
    show_message(text, "ERROR", BOX_EXCLAMATION);
    return false;
}

// Brings up SDL's video subsystem. Right after a message box has closed, opening the X
// display can fail for a moment ("x11 not available", seen on a busy machine), so a failure
// is tried again for up to a second before it counts.
static bool start_video()
{
    constexpr int VIDEO_START_ATTEMPTS = 10;
    for (int attempt = 0; attempt < VIDEO_START_ATTEMPTS; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        SDL_Delay(100);
    }
    return false;
}

bool open_window(const char* title, int width, int height, int bits, bool fullscreen_flag)
{
    fullscreen = fullscreen_flag;
    open_declined = false;

    // The video subsystem plays the part of the window class. It comes up on the first
    // open and stays up: over X11, SDL 2.26 fails to bring it up a second time in the same
    // process ("x11 not available"), so close_window leaves it running.
    // A close request must reach the loop once, as a window event, not again as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !start_video()) {
        // The box says what failed; the line says why, for whoever reads the terminal.
        std::fprintf(stderr, "window: cannot start the video system: %s\n", SDL_GetError());
        show_message("Failed To Register The Window Class.", "ERROR", BOX_EXCLAMATION);
        return false;
    }

    // Desktop fullscreen keeps the display's own mode, so there is nothing to refuse.
    const bool mode_change = fullscreen && !desktop_fullscreen;
    SDL_DisplayMode mode{};
    if (mode_change && !find_display_mode(width, height, bits, &mode)) {
        const BoxAnswer answer = ask_yes_no("The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. "
                                            "Use Windowed Mode Instead?",
                                            "Tesk GL", BOX_EXCLAMATION);
        if (answer == BoxAnswer::yes) {
            fullscreen = false;
        } else {
            // Only a No is the user's choice; a box that could not be shown is a failure.
            open_declined = answer == BoxAnswer::no;
            show_message("Program Will Now Close.", "ERROR", BOX_STOP);
            return false;
        }
    }

    // The drawable has the display's own pixels also where the desktop scales windows.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) {
        flags |= desktop_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }

    if (pixel_format.color_bits == 0) {
        pixel_format.color_bits = bits;
    }
    if (!request_pixel_format()) {
        return fail_open("Can't Set The PixelFormat.");
    }

    // Desktop fullscreen covers the display's bounds, also where no window manager is
    // there to make it so.
    SDL_Rect bounds{0, 0, width, height};
    if (fullscreen && desktop_fullscreen && SDL_GetDisplayBounds(0, &bounds) == 0) {
        width = bounds.w;
        height = bounds.h;
    }
    // SDL sizes are client sizes; the window's top-left corner is the screen's.
    main_window = SDL_CreateWindow(title, bounds.x, bounds.y, width, height, flags);
    // Without a visual of that many samples, fewer are tried, then none.
    const int samples_asked = multisample_count;
    while (!main_window && multisample_count > 0) {
        multisample_count = multisample_count > 2 ? multisample_count / 2 : 0;
        if (!request_pixel_format()) {
            return fail_open("Can't Set The PixelFormat.");
        }
        main_window = SDL_CreateWindow(title, bounds.x, bounds.y, width, height, flags);
    }
    if (main_window && multisample_count == 0 && samples_asked > 0) {
        std::fprintf(stderr, "window: %dx multisampling is not offered here; drawing without it\n", samples_asked);
    } else if (main_window && multisample_count < samples_asked) {
        std::fprintf(stderr, "window: %dx multisampling is not offered here; drawing with %dx\n",
                     samples_asked, multisample_count);
    }
    if (!main_window) {
        return fail_open("Window Creation Error.");
    }
    // The mode change itself happens when the window is shown.
    if (mode_change && fullscreen && SDL_SetWindowDisplayMode(main_window, &mode) != 0) {
        return fail_open("Window Creation Error.");
    }
    device_context = main_window;

    gl_context = SDL_GL_CreateContext(main_window);
    if (!gl_context) {
        return fail_open("Can't Create A GL Rendering Context.");
    }
    if (SDL_GL_MakeCurrent(main_window, gl_context) != 0) {
        return fail_open("Can't Activate The GL Rendering Context.");
    }
    // One frame per display refresh where the driver allows it; otherwise the loop runs free.
    SDL_GL_SetSwapInterval(1);
    report_multisampling();

    if (!window_stays_hidden) {
        SDL_ShowWindow(main_window);
        // SDL applies the cursor's visibility to the windows that exist when it is set.
        if (fullscreen) {
            SDL_ShowCursor(SDL_DISABLE);
        }
        SDL_RaiseWindow(main_window);
        SDL_DisableScreenSaver();
    }

    fit_to_drawable();
    set_projection(SHOW_WIDTH, SHOW_HEIGHT);

    if (!init_demo()) {
        return fail_open("Initialization Failed.");
    }
    return true;
}

static void report_shutdown(const char* text)
{
    show_message(text, "SHUTDOWN ERROR", BOX_INFORMATION);
}

void close_window()
{
    if (fullscreen) {
        restore_desktop();
    }
    if (gl_context) {
        if (SDL_GL_MakeCurrent(main_window, nullptr) != 0) {
            report_shutdown("Release Of DC And RC Failed.");
        }
        SDL_GL_DeleteContext(gl_context);
        gl_context = nullptr;
    }
    // The drawable is the window itself: nothing to release but the handle.
    device_context = nullptr;
    if (main_window) {
        SDL_DestroyWindow(main_window);
        main_window = nullptr;
    }
}

void restore_desktop()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    if (main_window && (SDL_GetWindowFlags(main_window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(main_window, 0);
    }
    SDL_ShowCursor(SDL_ENABLE);
}

int virtual_key_code(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return 0x70 + (key - SDLK_F1);
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return 0x61 + (key - SDLK_KP_1);
    }
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: return 0x0D;
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    default: return 0;
    }
}

// Space, F1 and Escape stay pressed until the loop has acted on them (it clears their flags):
// a press released before the loop looked still counts, once.
static bool latched_key(int vk)
{
    return vk == VK_SPACE || vk == VK_F1 || vk == VK_ESCAPE;
}

static void request_close()
{
    stop_music(music_stream);
    post_quit_message(0);
}

void handle_window_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:  // also what SDL makes of SIGINT and SIGTERM
        request_close();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            request_close();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            window_active = false;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            window_active = true;
            break;
        // The picture keeps its 4:3 shape whatever the window's: it is fitted to the new
        // drawable and the show's own projection is set again.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (gl_context) {
                fit_to_drawable();
            }
            set_projection(SHOW_WIDTH, SHOW_HEIGHT);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Keys pressed with Alt held are system keys, which the program leaves alone.
        if ((event.key.keysym.mod & KMOD_ALT) != 0) {
            break;
        }
        int vk = virtual_key_code(event.key.keysym.sym);
        if (vk > 0 && vk < KEY_COUNT && (event.type == SDL_KEYDOWN || !latched_key(vk))) {
            key_down[vk] = event.type == SDL_KEYDOWN;
        }
        break;
    }
    default:
        break;
    }
}

void finish_picture()
{
    finish_show_picture(frame_alpha_matters);
}

void swap_buffers()
{
    finish_picture();
    SDL_GL_SwapWindow(device_context);
}
