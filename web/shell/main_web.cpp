// The browser shell's entry point and loop. The page calls main once the show's folder is
// loaded and the "FullScreen?" question answered (that click is also the gesture that lets
// sound play); main opens the canvas's WebGL context, runs the show's start-up and then
// draws one frame per animation frame, as the desktop's loop does: the frame, Escape, the
// clock and the swap, then a space tap. F1 switches the page's fullscreen.
//
// The watching keys are the desktop's (desktop/watch.h), with its rules: P or Pause pauses
// and resumes (the clock and the music stop, the last frame stays), M mutes, Left and Right
// seek ten seconds back and on, Home goes back to 0. A seek runs the frames on the way unseen
// (core/sequencer/fast_forward.h, with the GL layer dropping their geometry), a slice of them
// per animation frame, and lands on the frame a run from 0 draws; back runs from 0 again.
// Paused, a seek shows the frame it lands on and stays paused.
//
// Options, from the page's URL (the page turns ?fps=10&shots=100,300 into arguments):
//   --fps N[/D]        the fixed-step clock: frame n is drawn at n*D/N seconds
//   --from T           starts the show at T seconds, as a seek from 0 would land there
//   --shots F,F,...    test hook: hands each listed frame's pixels to the page
//   --check-gl         test hook: looks for a GL error after the start-up and every frame
//   --only-shots       test hook: only the frames handed out are drawn; the others are
//                      worked out (every cue runs, every effect moves on) but the GL layer
//                      drops their geometry (web_gl_set_drawing), as nobody sees them
//   --finish           benchmark hook: each frame waits until the GL has drawn it, so that
//                      its time covers the drawing (a one-pixel read: WebGL's finish() may
//                      return before the drawing is done)
//   --off B[@F[-T]],...  test hook: switches the web GL layer's bridge B off before frame F
//                      is drawn (0 if not given: before the start-up) and on again before
//                      frame T
#include "web/shell/web_shell.h"
#include "web/gl/compat.h"
#include "core/compositing/radial_blur.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/sequencer/seek.h"
#include "core/sequencer/show_files.h"
#include "core/clock.h"
#include "core/show_view.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool quit_posted = false;
int quit_code = 0;

namespace {

constexpr int SHOT_CAPACITY = 64;        // frames a page load can hand out
constexpr int BRIDGE_SWITCH_CAPACITY = 8;
constexpr double MIN_DRAWING_WIDTH = SHOW_MIN_WIDTH;   // pixels
constexpr double MIN_DRAWING_HEIGHT = SHOW_MIN_HEIGHT;

int shot_frames[SHOT_CAPACITY];          // frame numbers, in any order
int shot_count = 0;
bool check_gl = false;
bool finish_frames = false;
bool only_shots = false;

struct BridgeSwitch {
    int bridge;       // WEB_GL_* of web/gl/compat.h
    int off_frame;    // switched off before this frame is drawn; 0: before the start-up
    int on_frame;     // switched on again before this frame is drawn; -1: never
    bool off;         // switched off now
};
BridgeSwitch bridge_switches[BRIDGE_SWITCH_CAPACITY];
int bridge_switch_count = 0;

// Latched as on the desktop: a press counts once, acted on between frames.
bool space_pressed = false;
bool escape_pressed = false;
bool pause_pressed = false;
bool mute_pressed = false;
bool back_pressed = false;
bool forward_pressed = false;
bool home_pressed = false;

// Watching, as desktop/watch.cpp does it.
constexpr double UNSEEN_FPS = 60.0;          // frames a second run unseen on the real clock
constexpr double SEEK_SLICE_MS = 30.0;       // unseen frames per animation frame, milliseconds
double start_moment = 0.0;                   // --from
bool show_paused = false;
bool music_muted = false;
// Paused, the frame on the canvas is the one at demo_time (a seek landed there): the next
// frame drawn must come after it.
bool held_is_current = false;

int frames_drawn = 0;                    // frames drawn so far; the next one is this number
int canvas_width = 0;                    // pixels of the canvas's drawing buffer
int canvas_height = 0;
unsigned char* frame_pixels = nullptr;   // read-back buffer of the shots, made on the first
size_t frame_pixels_size = 0;            // bytes of frame_pixels

const char* const CANVAS = "#canvas";
const char* const FULLSCREEN_ELEMENT = "#show";

bool parse_fps(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    long d = 1;
    if (*end == '/') {
        d = std::strtol(end + 1, &end, 10);
    }
    if (*end != '\0' || n < 1 || n > 1000000 || d < 1 || d > 1000000) {
        return false;
    }
    fixed_step_rate = n;
    fixed_step_ticks = d;
    return true;
}

bool parse_shots(const char* text)
{
    const char* at = text;
    while (*at != '\0' && shot_count < SHOT_CAPACITY) {
        char* end = nullptr;
        const long frame = std::strtol(at, &end, 10);
        if (end == at || frame < 0 || frame > 100000000) {
            return false;
        }
        shot_frames[shot_count++] = static_cast<int>(frame);
        at = *end == ',' ? end + 1 : end;
    }
    return *at == '\0';
}

bool parse_bridges(const char* text)
{
    char name[32];
    const char* at = text;
    while (*at != '\0' && bridge_switch_count < BRIDGE_SWITCH_CAPACITY) {
        size_t length = std::strcspn(at, "@,");
        if (length == 0 || length >= sizeof name) {
            return false;
        }
        std::memcpy(name, at, length);
        name[length] = '\0';
        at += length;
        long off = 0;
        long on = -1;
        if (*at == '@') {
            char* end = nullptr;
            off = std::strtol(at + 1, &end, 10);
            if (*end == '-') {
                on = std::strtol(end + 1, &end, 10);
            }
            at = end;
        }
        const int bridge = web_gl_bridge_by_name(name);
        if (bridge < 0 || off < 0 || (on >= 0 && on <= off)) {
            return false;
        }
        bridge_switches[bridge_switch_count++] = {bridge, static_cast<int>(off), static_cast<int>(on), false};
        at = *at == ',' ? at + 1 : at;
    }
    return *at == '\0';
}

// False after one usage line on stderr.
bool parse_arguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (std::strcmp(option, "--fps") == 0) {
            ok = parse_fps(value);
            ++i;
        } else if (std::strcmp(option, "--shots") == 0) {
            ok = parse_shots(value);
            ++i;
        } else if (std::strcmp(option, "--off") == 0) {
            ok = parse_bridges(value);
            ++i;
        } else if (std::strcmp(option, "--from") == 0) {
            char* end = nullptr;
            start_moment = std::strtod(value, &end);
            ok = end != value && *end == '\0' && start_moment >= 0.0 && start_moment <= SHOW_END_TIME;
            ++i;
        } else if (std::strcmp(option, "--check-gl") == 0) {
            check_gl = true;
        } else if (std::strcmp(option, "--finish") == 0) {
            finish_frames = true;
        } else if (std::strcmp(option, "--only-shots") == 0) {
            only_shots = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "web: usage: ?fps=N[/D]&from=T&shots=F,F&only=shots&check=gl&off=BRIDGE[@F[-T]]&finish=1 (bad %s %s)\n",
                         option, value);
            return false;
        }
    }
    return true;
}

void switch_bridges(int before_frame)
{
    for (int i = 0; i < bridge_switch_count; ++i) {
        BridgeSwitch& s = bridge_switches[i];
        const bool off = s.off_frame <= before_frame && (s.on_frame < 0 || before_frame < s.on_frame);
        if (off != s.off) {
            web_gl_set_bridge(s.bridge, off ? 0 : 1);
            s.off = off;
        }
    }
}

// The drawing buffer follows the canvas's size on the page at the screen's own pixels
// (devicePixelRatio), and the picture is fitted into it as the desktop fits it into a
// window's drawable: on a change, as on the desktop's size event, the show's projection
// is set again. It is never smaller than 320x240, the smallest size the desktop accepts,
// so that the blur's 128x128 corner lies inside the picture; a smaller page shows it scaled
// down.
void follow_canvas_size()
{
    double css_width = 0.0;
    double css_height = 0.0;
    emscripten_get_element_css_size(CANVAS, &css_width, &css_height);
    double scale = emscripten_get_device_pixel_ratio();
    if (css_width > 0.0 && css_height > 0.0) {
        scale = std::fmax(scale, std::fmax(MIN_DRAWING_WIDTH / css_width, MIN_DRAWING_HEIGHT / css_height));
    }
    const int width = static_cast<int>(std::lround(css_width * scale));
    const int height = static_cast<int>(std::lround(css_height * scale));
    if (width <= 0 || height <= 0 || (width == canvas_width && height == canvas_height)) {
        return;
    }
    canvas_width = width;
    canvas_height = height;
    emscripten_set_canvas_element_size(CANVAS, width, height);
    fit_show_view(width, height);
    set_projection(640, 480);
}

// A test hook: the buffer is made for the first frame handed out (and again only if the
// canvas grows), never in a show that hands none out.
void hand_out_frame(int frame)
{
    const size_t size = static_cast<size_t>(canvas_width) * static_cast<size_t>(canvas_height) * 4;
    if (size > frame_pixels_size) {
        std::free(frame_pixels);
        frame_pixels = static_cast<unsigned char*>(std::malloc(size));
        frame_pixels_size = frame_pixels ? size : 0;
        if (!frame_pixels) {
            return;
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, canvas_width, canvas_height, GL_RGBA, GL_UNSIGNED_BYTE, frame_pixels);
    web_page_hand_out_frame(frame, frame_pixels, canvas_width, canvas_height);
}

bool is_shot(int frame)
{
    for (int i = 0; i < shot_count; ++i) {
        if (shot_frames[i] == frame) {
            return true;
        }
    }
    return false;
}

void look_for_gl_error(int frame)
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        web_page_gl_error(frame, static_cast<int>(error));
    }
}

bool fullscreen_now()
{
    EmscriptenFullscreenChangeEvent status;
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

// The virtual-key code (platform/keys.h) of a key the show acts on, from the browser's key
// name; 0 for any other key.
int virtual_key_code(const char* key)
{
    struct KeyName {
        const char* name;
        int code;
    };
    static const KeyName KEY_NAMES[] = {{" ", VK_SPACE},     {"F1", VK_F1},          {"Escape", VK_ESCAPE},
                                        {"p", VK_PAUSE_KEY},  {"P", VK_PAUSE_KEY},    {"Pause", VK_PAUSE},
                                        {"m", VK_MUTE_KEY},   {"M", VK_MUTE_KEY},     {"ArrowLeft", VK_LEFT},
                                        {"ArrowRight", VK_RIGHT}, {"Home", VK_HOME}};
    for (const KeyName& k : KEY_NAMES) {
        if (std::strcmp(key, k.name) == 0) {
            return k.code;
        }
    }
    return 0;
}

// Keys with Alt, Ctrl or Meta held are the browser's, and a held key counts once (no repeats).
EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (event->altKey || event->ctrlKey || event->metaKey || event->repeat) {
        return EM_FALSE;
    }
    switch (virtual_key_code(event->key)) {
    case VK_SPACE:
        space_pressed = true;
        return EM_TRUE;
    case VK_F1:
        // Inside the key's own event: browsers grant fullscreen only to a user's gesture.
        if (fullscreen_now()) {
            emscripten_exit_fullscreen();
        } else {
            emscripten_request_fullscreen(FULLSCREEN_ELEMENT, EM_TRUE);
        }
        return EM_TRUE;
    case VK_PAUSE_KEY:
    case VK_PAUSE:
        pause_pressed = true;
        return EM_TRUE;
    case VK_MUTE_KEY:
        mute_pressed = true;
        return EM_TRUE;
    case VK_LEFT:
        back_pressed = true;
        return EM_TRUE;
    case VK_RIGHT:
        forward_pressed = true;
        return EM_TRUE;
    case VK_HOME:
        home_pressed = true;
        return EM_TRUE;
    case VK_ESCAPE:
        // In fullscreen, Escape is the browser's own way out of it (it leaves fullscreen
        // and the page sees a fullscreenchange, whether or not the key reaches it too);
        // the show goes on in the window. Outside fullscreen it ends the show.
        if (fullscreen_now()) {
            return EM_FALSE;
        }
        escape_pressed = true;
        return EM_TRUE;
    default:
        return EM_FALSE;
    }
}

double show_time()
{
    return seeking ? seek_target : static_cast<double>(demo_time);
}

void seek_show(double seconds, bool from_start)
{
    // A frame shown while paused has been drawn already; the run starts after it.
    if (seek_to(seconds, from_start, show_paused && held_is_current, UNSEEN_FPS) && !show_paused) {
        web_page_stop_music();
    }
    held_is_current = false;
}

// The frame at demo_time, drawn and shown, as the one frame a pause shows.
void show_frame_while_paused()
{
    follow_canvas_size();
    draw_frame();
    platform_swap_buffers();
    web_gl_flush();
    held_is_current = true;
    web_page_frame_done(frames_drawn, demo_time, 0.0);
}

void land_seek()
{
    if (show_paused) {
        show_frame_while_paused();
    } else {
        web_page_play_music_at(static_cast<double>(demo_time));
    }
}

double now_seconds()
{
    return emscripten_get_now() / 1e3;
}

void run_seek_slice()
{
    // The GL layer drops the geometry of frames nobody sees.
    web_gl_set_drawing(0);
    const bool landed = run_seek_frames(now_seconds, now_seconds() + SEEK_SLICE_MS / 1e3);
    web_gl_set_drawing(1);
    if (landed) {
        land_seek();
    }
}

void toggle_pause()
{
    show_paused = !show_paused;
    if (show_paused) {
        stop_demo_clock();
        if (!seeking) {
            web_page_stop_music();
        }
        // The frame on the canvas was drawn at the demo_time the clock had then; the next one
        // comes after it, as when the clock runs on.
        held_is_current = false;
    } else {
        go_on_demo_clock();
        if (held_is_current) {
            advance_demo_clock();
            held_is_current = false;
        }
        if (!seeking) {
            web_page_play_music_at(static_cast<double>(demo_time));
        }
    }
    web_page_paused(show_paused ? 1 : 0);
}

void act_on_watch_keys()
{
    if (pause_pressed) {
        toggle_pause();
    }
    if (mute_pressed) {
        music_muted = !music_muted;
        web_page_mute_music(music_muted ? 1 : 0);
    }
    if (home_pressed) {
        seek_show(0.0, true);
    }
    if (back_pressed) {
        seek_show(show_time() - SEEK_STEP, true);
    }
    if (forward_pressed) {
        seek_show(show_time() + SEEK_STEP, false);
    }
    pause_pressed = mute_pressed = home_pressed = back_pressed = forward_pressed = false;
}

void one_frame()
{
    if (quit_posted) {
        platform_leave_show(quit_code);
    }
    // Paused or seeking, no frame of the show is drawn: the canvas keeps the last one.
    if (seeking || show_paused) {
        if (escape_pressed) {
            delete_render_texture();
            platform_leave_show(0);
        }
        if (seeking) {
            run_seek_slice();
        }
        if (space_pressed) {
            space_pressed = false;
            record_sync_tick();
        }
        act_on_watch_keys();
        return;
    }
    switch_bridges(frames_drawn);
    if (only_shots) {
        web_gl_set_drawing(is_shot(frames_drawn) ? 1 : 0);
    }
    follow_canvas_size();
    const double start = emscripten_get_now();
    const int frame = frames_drawn;
    const float frame_time = demo_time;
    // Escape is looked at only when the frame did not already end the show.
    draw_frame();
    if (escape_pressed) {
        delete_render_texture();
        platform_leave_show(0);
    }
    end_frame();
    web_gl_flush();
    if (finish_frames) {
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    ++frames_drawn;
    if (shot_count > 0 && is_shot(frame)) {
        hand_out_frame(frame);
    }
    if (check_gl) {
        look_for_gl_error(frame);
    }
    if (space_pressed) {
        space_pressed = false;
        record_sync_tick();
    }
    web_page_frame_done(frames_drawn, frame_time, emscripten_get_now() - start);
    act_on_watch_keys();
}

}  // namespace

void stop_listening()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

int main(int argc, char** argv)
{
    if (!parse_arguments(argc, argv)) {
        web_page_show_ended(2, "");
        return 2;
    }
    switch_bridges(0);
    if (!web_page_create_context()) {
        std::fprintf(stderr, "window: this browser offers no WebGL\n");
        web_page_show_ended(3, "");
        return 3;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key_down);
    follow_canvas_size();
    set_projection(640, 480);
    init_demo();
    if (check_gl) {
        look_for_gl_error(-1);
    }
    start_demo_clock();
    if (start_moment > 0.0) {
        seek_show(start_moment, true);
    }
    // One frame per animation frame; main returns and the page's event loop runs the show.
    emscripten_set_main_loop(one_frame, 0, 0);
    return 0;
}

// The page's "End the show" (touch screens have no Escape): as Escape outside fullscreen,
// taken at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void web_shell_end_show()
{
    escape_pressed = true;
}

// The soundtrack's file, for the page, which decodes it while the show's folder loads.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_shell_music_file()
{
    return MUSIC_FILE_NAME;
}
