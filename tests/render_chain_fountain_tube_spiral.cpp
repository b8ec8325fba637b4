// Renders the quad chain, the particle fountain, the tube and the quad spiral, each alone,
// into PNG files, for a look at them without the show: render_chain_fountain_tube_spiral
// [folder] (default /tmp). Needs no display: SDL's offscreen driver on Mesa.
#include "effects/particles.h"
#include "effects/quad_chain.h"
#include "effects/quad_spiral.h"
#include "effects/tube.h"
#include "shell/clock.h"
#include "textures/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <png.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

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
    // GL rows run bottom-up.
    for (int y = HEIGHT - 1; y >= 0; --y) {
        png_write_row(png, &rgb[static_cast<size_t>(y) * WIDTH * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::printf("render: wrote %s\n", path.c_str());
    return true;
}

// A stand-in picture: concentric rings over a diagonal colour ramp, so texture
// coordinates and their orientation show.
static GLuint make_texture()
{
    const int size = 128;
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

static void begin_frame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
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

    // Roughly the standing state of the show: additive blending, depth test, perspective.
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, static_cast<double>(WIDTH) / HEIGHT, 0.1, 100.0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const GLuint picture = make_texture();
    bool ok = true;

    // Ten squares, between pulses; the chain binds its catalogue picture itself.
    picture_textures[8].gl_name_plus_one = picture + 1;
    begin_frame();
    demo_time = 60.0f;
    draw_quad_chain();
    ok &= save_png(folder + "/quad_chain.png");

    // A few hundred steps after start-up, so the emitter's stream has formed.
    init_particles();
    for (int i = 0; i < 400; ++i) {
        begin_frame();
        draw_particles();
    }
    ok &= save_png(folder + "/particles.png");

    // The tube as its cue draws it, still and then 40 calls after the kick.
    init_tube();
    for (int swing = 0; swing < 2; ++swing) {
        tube_kick = 0.0f;
        for (int i = 0; i < (swing ? 41 : 1); ++i) {
            demo_time = swing ? (i == 0 ? 61.8f : 62.0f) : 30.0f;
            begin_frame();
            glEnable(GL_TEXTURE_2D);
            glColor3f(1.0f, 1.0f, 1.0f);
            glEnable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D, picture);
            glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            draw_tube();
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
        }
        ok &= save_png(folder + (swing ? "/tube_swing.png" : "/tube.png"));
    }

    // Untextured, dim squares added over a dark frame, as over the credits picture.
    begin_frame();
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.3f, 0.3f, 0.3f);
    demo_time = 215.0f;
    draw_quad_spiral();
    ok &= save_png(folder + "/quad_spiral.png");

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return ok ? 0 : 1;
}
