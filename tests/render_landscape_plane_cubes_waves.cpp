// Renders the scrolling landscape, the scrolling plane, the cube lattice and the wave
// grids, each alone, into PNG files, for a look at them without the show:
// render_landscape_plane_cubes_waves [folder] (default /tmp). Needs no display.
#include "effects/cube_field.h"
#include "effects/demo_rand.h"
#include "effects/scroll_plane.h"
#include "effects/terrain.h"
#include "effects/wave_grids.h"
#include "effects/wave_table.h"
#include "shell/clock.h"
#include "textures/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <png.h>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int PICTURE_SIZE = 256;

static bool save_png(const std::string& path)
{
    std::vector<unsigned char> rgb(WIDTH * HEIGHT * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "render: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, WIDTH, HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = HEIGHT - 1; y >= 0; --y) {  // GL rows run bottom-up
        png_write_row(png, &rgb[static_cast<size_t>(y) * WIDTH * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::printf("render: wrote %s\n", path.c_str());
    return true;
}

// A stand-in picture in one tint: a grid of lines, a darker s = 0 edge and a brighter
// t = 0 edge, so cells and the orientation of the texture show.
static void make_picture(Texture& texture, float r, float g, float b)
{
    std::vector<unsigned char> rgb(PICTURE_SIZE * PICTURE_SIZE * 3);
    for (int y = 0; y < PICTURE_SIZE; ++y) {
        for (int x = 0; x < PICTURE_SIZE; ++x) {
            float level = 0.35f + 0.5f * static_cast<float>(x + y) / (2.0f * PICTURE_SIZE);
            if (x % 32 < 3 || y % 32 < 3) {
                level = 1.0f;
            }
            if (x < 12) {
                level = 0.1f;
            }
            const size_t at = (static_cast<size_t>(y) * PICTURE_SIZE + x) * 3;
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
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, PICTURE_SIZE, PICTURE_SIZE, GL_RGB,
                      GL_UNSIGNED_BYTE, rgb.data());
    texture.gl_name_plus_one = name + 1;
}

static void set_projection(double field_of_view)
{
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(field_of_view, double(WIDTH) / HEIGHT, double(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The fixed state the show starts from: depth test, one positional light at the eye,
// linear fog prepared but off.
static void set_start_state()
{
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float position[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float fog_colour[4] = {0.3f, 0.3f, 0.4f, 1.0f};
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    set_projection(45.0);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_START, 10.0f);
    glFogf(GL_FOG_END, 35.0f);
}

static void set_black_fog(bool on)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogfv(GL_FOG_COLOR, black);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 9.0f);
    on ? glEnable(GL_FOG) : glDisable(GL_FOG);
}

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
    make_picture(base_textures[0], 1.0f, 0.6f, 0.2f);     // scroll plane: orange
    make_picture(base_textures[1], 0.4f, 1.0f, 0.4f);     // landscape after 91.35 s: green
    make_picture(base_textures[2], 0.9f, 0.8f, 0.5f);     // landscape before: sand
    make_picture(picture_textures[0], 0.3f, 0.6f, 1.0f);  // first wave sheet: blue
    make_picture(picture_textures[1], 1.0f, 0.3f, 0.8f);  // second wave sheet: pink
    make_picture(picture_textures[2], 1.0f, 1.0f, 1.0f);  // flat sheet: white

    set_start_state();
    init_terrain();
    init_scroll_plane();
    init_cube_field();
    init_wave_table();
    bool ok = true;

    // The landscape early in the show: unfogged, 45 degrees, looking back over the land.
    demo_time = 30.0f;
    terrain_scroll = 1.0f;
    draw_terrain();
    ok = save_png(folder + "/effect_terrain_30s.png") && ok;

    // After 91.35 s: swaying camera, 135-degree view, blue-grey fog and clear colour.
    set_projection(135.0);
    glEnable(GL_FOG);
    glClearColor(0.3f, 0.3f, 0.4f, 0.5f);
    demo_time = 100.0f;
    draw_terrain();
    ok = save_png(folder + "/effect_terrain_100s.png") && ok;
    glDisable(GL_FOG);
    set_projection(45.0);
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

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return ok ? 0 : 1;
}
