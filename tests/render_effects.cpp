// Renders every effect alone (quad chain, particle fountain, tube, quad spiral, landscape,
// scrolling plane, cube lattice, wave grids) into PNG files, for a look at them without
// the show: render_effects <folder>. Needs no display: SDL's offscreen driver on Mesa.
#include "core/effects/cube_field.h"
#include "core/effects/particles.h"
#include "core/effects/quad_chain.h"
#include "core/effects/quad_spiral.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/effects/wave_grids.h"
#include "core/effects/wave_table.h"
#include "core/sequencer/cues.h"
#include "core/sequencer/demo.h"
#include "capture/capture.h"
#include "capture/capture_output.h"
#include "core/clock.h"
#include "desktop/window.h"
#include "core/textures/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int RING_PICTURE_SIZE = 128;
constexpr int GRID_PICTURE_SIZE = 256;

static bool save_png(const std::string& path)
{
    static unsigned char rgb[WIDTH * HEIGHT * 3];
    static unsigned char upright[WIDTH * HEIGHT * 3];
    constexpr size_t ROW = WIDTH * 3;
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // GL rows run bottom-up.
    for (int y = 0; y < HEIGHT; ++y) {
        std::memcpy(upright + static_cast<size_t>(y) * ROW, rgb + static_cast<size_t>(HEIGHT - 1 - y) * ROW, ROW);
    }
    if (!write_png(path.c_str(), upright, WIDTH, HEIGHT)) {
        return false;
    }
    std::printf("render: wrote %s\n", path.c_str());
    return true;
}

// A stand-in picture: concentric rings over a diagonal colour ramp, so texture
// coordinates and their orientation show (and the sphere map inside the tube).
static GLuint make_ring_picture()
{
    const int size = RING_PICTURE_SIZE;
    static unsigned char pixels[size][size][3];
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - size / 2.0, y - size / 2.0);
            const bool ring = static_cast<int>(r / 8.0) % 2 == 0;
            pixels[y][x][0] = static_cast<unsigned char>(ring ? 255 : 60);
            pixels[y][x][1] = static_cast<unsigned char>(2 * x);
            pixels[y][x][2] = static_cast<unsigned char>(y < 16 ? 255 : 2 * y);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    return name;
}

// A stand-in picture in one tint: a grid of lines, a darker s = 0 edge and a brighter
// t = 0 edge, so cells and the orientation of the texture show.
static void make_grid_picture(Texture& texture, float r, float g, float b)
{
    std::vector<unsigned char> rgb(GRID_PICTURE_SIZE * GRID_PICTURE_SIZE * 3);
    for (int y = 0; y < GRID_PICTURE_SIZE; ++y) {
        for (int x = 0; x < GRID_PICTURE_SIZE; ++x) {
            float level = 0.35f + 0.5f * static_cast<float>(x + y) / (2.0f * GRID_PICTURE_SIZE);
            if (x % 32 < 3 || y % 32 < 3) {
                level = 1.0f;
            }
            if (x < 12) {
                level = 0.1f;
            }
            const size_t at = (static_cast<size_t>(y) * GRID_PICTURE_SIZE + x) * 3;
            rgb[at] = static_cast<unsigned char>(255.0f * level * r);
            rgb[at + 1] = static_cast<unsigned char>(255.0f * level * g);
            rgb[at + 2] = static_cast<unsigned char>(255.0f * level * b);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, GRID_PICTURE_SIZE, GRID_PICTURE_SIZE, GL_RGB,
                      GL_UNSIGNED_BYTE, rgb.data());
    texture.gl_name_plus_one = name + 1;
}

// The show's projection at the given field of view (the shell's own set_projection).
static void set_view(float degrees)
{
    field_of_view = degrees;
    set_projection(WIDTH, HEIGHT);
}

// The fixed state the show starts from: depth test, one positional light at the eye,
// linear fog prepared but off.
static void set_start_state()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    set_view(45.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    set_start_light_and_fog();
}

// The second act's black fog from 0 to 9, as its cue sets it.
static void set_black_fog(bool on)
{
    glFogfv(GL_FOG_COLOR, black_fog_colour);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 9.0f);
    on ? glEnable(GL_FOG) : glDisable(GL_FOG);
}

static void begin_frame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The quad chain, the fountain, the tube and the spiral, drawn unlit.
static bool render_chain_fountain_tube_spiral(const std::string& folder)
{
    bool ok = true;
    glDisable(GL_LIGHTING);
    const GLuint rings = make_ring_picture();

    // Ten squares, between pulses; the chain binds its catalogue picture itself.
    picture_textures[8].gl_name_plus_one = rings + 1;
    begin_frame();
    demo_time = 60.0f;
    draw_quad_chain();
    ok = save_png(folder + "/quad_chain.png") && ok;

    // A few hundred steps after start-up (which follows the tables), so the emitter's
    // stream has formed.
    init_particles();
    for (int i = 0; i < 400; ++i) {
        begin_frame();
        draw_particles();
    }
    ok = save_png(folder + "/particles.png") && ok;

    // The tube through its own cue, still and then 40 calls after the kick; the cue binds
    // the landscape's later picture, here the rings.
    base_textures[1].gl_name_plus_one = rings + 1;
    init_tube();
    for (int swing = 0; swing < 2; ++swing) {
        tube_kick = 0.0f;
        for (int i = 0; i < (swing ? 41 : 1); ++i) {
            demo_time = swing ? (i == 0 ? 61.8f : 62.0f) : 30.0f;
            begin_frame();
            cue_41_sphere_mapped_tube();
        }
        ok = save_png(folder + (swing ? "/tube_swing.png" : "/tube.png")) && ok;
    }

    // Untextured, dim squares added over a dark frame, as over the credits picture.
    begin_frame();
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.3f, 0.3f, 0.3f);
    demo_time = 215.0f;
    draw_quad_spiral();
    ok = save_png(folder + "/quad_spiral.png") && ok;
    return ok;
}

// The landscape, the plane, the lattice and the wave grids, lit, from the start state.
static bool render_landscape_plane_cubes_waves(const std::string& folder)
{
    bool ok = true;
    make_grid_picture(base_textures[0], 1.0f, 0.6f, 0.2f);     // scroll plane: orange
    make_grid_picture(base_textures[1], 0.4f, 1.0f, 0.4f);     // landscape after 91.35 s: green
    make_grid_picture(base_textures[2], 0.9f, 0.8f, 0.5f);     // landscape before: sand
    make_grid_picture(picture_textures[0], 0.3f, 0.6f, 1.0f);  // first wave sheet: blue
    make_grid_picture(picture_textures[1], 1.0f, 0.3f, 0.8f);  // second wave sheet: pink
    make_grid_picture(picture_textures[2], 1.0f, 1.0f, 1.0f);  // flat sheet: white

    // The landscape early in the show: unfogged, 45 degrees, looking back over the land.
    demo_time = 30.0f;
    terrain_scroll = 1.0f;
    draw_terrain();
    ok = save_png(folder + "/effect_terrain_30s.png") && ok;

    // After 91.35 s: swaying camera, 135-degree view, blue-grey fog and clear colour.
    set_view(135.0f);
    glEnable(GL_FOG);
    glClearColor(0.3f, 0.3f, 0.4f, 0.5f);
    demo_time = 100.0f;
    draw_terrain();
    ok = save_png(folder + "/effect_terrain_100s.png") && ok;
    glDisable(GL_FOG);
    set_view(45.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);

    // The plane at full window size (the show draws it into a 128x128 corner to blur it).
    demo_time = 55.0f;
    draw_scroll_plane();
    ok = save_png(folder + "/effect_scroll_plane_55s.png") && ok;

    // The lattice, untextured and lit, without fog and with the show's black fog.
    for (bool fog : {false, true}) {
        set_black_fog(fog);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        demo_time = 120.0f;
        draw_cube_field(-8.0f);
        ok = save_png(folder + (fog ? "/effect_cube_field_120s_fog.png"
                                    : "/effect_cube_field_120s.png")) && ok;
    }

    // The wave grids at a moment of strong relief, without fog and with the show's fog.
    for (bool fog : {false, true}) {
        set_black_fog(fog);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        demo_time = 164.0f;
        draw_wave_grids();
        ok = save_png(folder + (fog ? "/effect_wave_grids_164s_fog.png"
                                    : "/effect_wave_grids_164s.png")) && ok;
    }

    // Nearly flat relief (sin t close to 0): the two sheets' cells and pictures show.
    set_black_fog(false);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    demo_time = 163.4f;
    draw_wave_grids();
    ok = save_png(folder + "/effect_wave_grids_163s.png") && ok;
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "render: usage: render_effects <folder for the PNG files>\n");
        return 2;
    }
    const std::string folder = argv[1];
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("render", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "render: %s\n", SDL_GetError());
        return 1;
    }

    set_start_state();
    // The tables all draw from the one random sequence: the show's start-up order.
    init_terrain();
    init_scroll_plane();
    init_cube_field();
    init_wave_table();
    bool ok = render_chain_fountain_tube_spiral(folder);
    // The tube's cue changed the fog range; the rest starts again from the start state.
    set_start_state();
    ok = render_landscape_plane_cubes_waves(folder) && ok;

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return ok ? 0 : 1;
}
