// The probe's scenes (see probe_scenes.h). The lattice, the tube, the fountain, the overlays
// and the radial blur are the show's own files, linked unchanged; the rest mirrors the show's
// calls (the texture loader's upload and parameters, the landscape's cells). Every scene
// starts from the same reset state.
#include "web/tests/probe_scenes.h"

#include "core/compositing/overlay.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/particles.h"
#include "core/effects/tube.h"
#include "core/clock.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

// The show's clock, set per scene; the probe links no shell.
float demo_time = 0.0f;  // seconds

namespace {

constexpr double LATTICE_TIME = 130.0;    // seconds: the lattice mid-act, waves running
constexpr double TUBE_TIME = 61.85;       // seconds: inside the tube's kick window
constexpr int PATTERN_SIZE = 64;          // power of two: uploaded as it is
constexpr int PICTURE_WIDTH = 100;        // not powers of two: GLU resamples
constexpr int PICTURE_HEIGHT = 75;
constexpr int READ_X = 1;                 // the read-back region: odd width, so that
constexpr int READ_Y = 2;                 // GL_PACK_ALIGNMENT 4 pads every row
constexpr int READ_WIDTH = 317;
constexpr int READ_HEIGHT = 237;

// The show's fog: linear from 10 to 35 units, blue-grey.
constexpr float FOG_START = 10.0f;
constexpr float FOG_END = 35.0f;
const float fog_colour[4] = {0.3f, 0.3f, 0.4f, 1.0f};
constexpr int FLOOR_CELLS = 16;       // cells each way, 10 units each, as the landscape's
constexpr int PARTICLE_WARM_UP = 40;  // fountain steps before the picture

const float light1_ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float light1_diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float light1_position[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const unsigned char CHECKER_PIXELS[4] = {0, 255, 255, 0};

GLuint pattern_texture = 0;
GLuint picture_texture = 0;
GLuint checker_texture = 0;

unsigned char pattern_pixels[PATTERN_SIZE * PATTERN_SIZE * 3];
unsigned char picture_pixels[PICTURE_WIDTH * PICTURE_HEIGHT * 3];

// Smooth ramps with an 8-pixel checker in blue: wrong coordinates show at once.
void make_pattern()
{
    for (int y = 0; y < PATTERN_SIZE; ++y) {
        for (int x = 0; x < PATTERN_SIZE; ++x) {
            unsigned char* p = pattern_pixels + (y * PATTERN_SIZE + x) * 3;
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 4);
            p[2] = static_cast<unsigned char>(((x / 8 + y / 8) % 2) ? 230 : 40);
        }
    }
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            unsigned char* p = picture_pixels + (y * PICTURE_WIDTH + x) * 3;
            p[0] = static_cast<unsigned char>(x * 255 / (PICTURE_WIDTH - 1));
            p[1] = static_cast<unsigned char>((x % 3 == 0) ? 255 : 60);  // fine stripes
            p[2] = static_cast<unsigned char>(y * 255 / (PICTURE_HEIGHT - 1));
        }
    }
}

// As the show's Texture::create: repeat, linear filters, set with glTexParameterf.
GLuint new_texture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return name;
}

// As the show's loader: packed rows, uploaded with every mipmap level by GLU.
void build_mipmaps_packed(GLint components, int width, int height, GLenum format,
                          const unsigned char* pixels)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE,
                      pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void reset_state()
{
    glViewport(0, 0, PROBE_WIDTH, PROBE_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(PROBE_WIDTH) / PROBE_HEIGHT, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void read_frame(std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgba(PROBE_WIDTH * PROBE_HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The emulation reads RGBA directly; the parentheses keep the layer out of the way.
    (glReadPixels)(0, 0, PROBE_WIDTH, PROBE_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    out.resize(PROBE_WIDTH * PROBE_HEIGHT * 3);
    for (int i = 0; i < PROBE_WIDTH * PROBE_HEIGHT; ++i) {
        out[i * 3 + 0] = rgba[i * 4 + 0];
        out[i * 3 + 1] = rgba[i * 4 + 1];
        out[i * 3 + 2] = rgba[i * 4 + 2];
    }
}

void light_as_the_show()
{
    glLightfv(GL_LIGHT1, GL_AMBIENT, light1_ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, light1_diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, light1_position);
    glEnable(GL_LIGHT1);
}

void draw_lattice()
{
    demo_time = static_cast<float>(LATTICE_TIME);
    draw_cube_field(-8.0f);
}

// One call of the show's tube from a fixed start, as cue 41 sets it up.
void draw_tube_once()
{
    demo_time = static_cast<float>(TUBE_TIME);
    tube_kick = 0.0f;
    tube_scroll = 0.0f;
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    draw_tube();
}

// Faces set their normal once and skip repeated texture coordinates: every vertex of a
// block is not alike, which the emulation alone scrambles.
void scene_immediate(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pattern_texture);
    draw_lattice();
    read_frame(out);
}

// A non-power-of-two picture (repeating, as every show texture) and the 2x2 checker.
void scene_mipmaps(std::vector<uint8_t>& out)
{
    reset_state();
    glBindTexture(GL_TEXTURE_2D, picture_texture);
    draw_screen_quad(PROBE_WIDTH, PROBE_HEIGHT);
    glBindTexture(GL_TEXTURE_2D, checker_texture);
    glViewport(PROBE_WIDTH / 2, 0, PROBE_WIDTH / 2, PROBE_HEIGHT / 2);
    draw_screen_quad(PROBE_WIDTH / 2, PROBE_HEIGHT / 2);
    read_frame(out);
}

// GLU's cylinder, unlit, with its own texture coordinates.
void scene_cylinder(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pattern_texture);
    draw_tube_once();
    read_frame(out);
}

// The tube with the pattern sphere-mapped onto it, as cue 41 maps it.
void draw_tube_sphere_mapped()
{
    glBindTexture(GL_TEXTURE_2D, pattern_texture);
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    draw_tube_once();
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// The tube as cue 41 maps it, without the light: texture coordinates from the normals.
void scene_sphere_map(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_TEXTURE_2D);
    draw_tube_sphere_mapped();
    read_frame(out);
}

// The lattice as cue 13 draws it: lit by the show's light, untextured, unfogged.
void scene_light(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_LIGHTING);
    draw_lattice();
    read_frame(out);
}

// Cue 13's blur pass: the lattice in the corner, copied as GL_INTENSITY, added back in
// fifteen fading passes whose weight is the intensity itself.
void scene_intensity(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_LIGHTING);
    glViewport(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
    draw_lattice();
    copy_to_render_texture(PROBE_WIDTH, PROBE_HEIGHT, GL_INTENSITY);
    glDisable(GL_LIGHTING);
    draw_radial_blur(15, 0.02f, PROBE_WIDTH, PROBE_HEIGHT);
    read_frame(out);
}

// As the capture reads frames, but with GL's default alignment and an odd width, so the
// packed rows carry padding: the caller's buffer, padding included, is what is compared.
void scene_read_rgb(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_LIGHTING);
    draw_lattice();
    const int row = (READ_WIDTH * 3 + 3) / 4 * 4;
    out.assign(static_cast<size_t>(row) * READ_HEIGHT, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(READ_X, READ_Y, READ_WIDTH, READ_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, out.data());
}

// The whole of cue 41 as the show runs it: lit, sphere-mapped, added with blending.
void scene_tube_lit(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    draw_tube_sphere_mapped();
    read_frame(out);
}

// A landscape-like floor under the show's linear fog: cells of two triangles with their
// normal once per block, unlit and textured, running from the viewer to past the fog's end.
void scene_fog(std::vector<uint8_t>& out)
{
    reset_state();
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glFogf(GL_FOG_START, FOG_START);
    glFogf(GL_FOG_END, FOG_END);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pattern_texture);
    glRotatef(22.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, -3.0f, 0.0f);
    for (int a = -FLOOR_CELLS / 2; a < FLOOR_CELLS / 2; ++a) {
        for (int b = -FLOOR_CELLS; b < 1; ++b) {
            const float x0 = 10.0f * static_cast<float>(a);
            const float z0 = 10.0f * static_cast<float>(b);
            glBegin(GL_TRIANGLES);
            glNormal3f(0.0f, 1.0f, 0.0f);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(x0, 0.0f, z0);
            glTexCoord2f(0.0f, 1.0f);
            glVertex3f(x0, 0.0f, z0 + 10.0f);
            glTexCoord2f(1.0f, 1.0f);
            glVertex3f(x0 + 10.0f, 0.0f, z0 + 10.0f);
            glVertex3f(x0 + 10.0f, 0.0f, z0 + 10.0f);
            glTexCoord2f(1.0f, 0.0f);
            glVertex3f(x0 + 10.0f, 0.0f, z0);
            glTexCoord2f(0.0f, 0.0f);
            glVertex3f(x0, 0.0f, z0);
            glEnd();
        }
    }
    glDisable(GL_FOG);
    read_frame(out);
}

// A greets logo as cues 21 to 40 add it: a screen quad with lighting on, so its colour is
// the lit one (the current colour does not count), with the light one unit in front of the
// quad's top-left corner, and added with blending.
void scene_lit_overlay(std::vector<uint8_t>& out)
{
    reset_state();
    glEnable(GL_LIGHTING);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, picture_texture);
    glColor3f(0.3f, 0.3f, 0.3f);
    draw_screen_quad(PROBE_WIDTH, PROBE_HEIGHT);
    read_frame(out);
}

// Cue 18: the fountain drawn small and copied as GL_LUMINANCE, then full size, then the
// blur added over it; points of size 2, blended. The fountain first runs unseen for a
// while, so that the points have spread from the emitter.
void scene_particles(std::vector<uint8_t>& out)
{
    reset_state();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (int i = 0; i < PARTICLE_WARM_UP; ++i) {
        draw_particles();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glViewport(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
    draw_particles();
    copy_to_render_texture(PROBE_WIDTH, PROBE_HEIGHT, GL_LUMINANCE);
    glEnable(GL_BLEND);
    draw_particles();
    draw_radial_blur(15, 0.01f, PROBE_WIDTH, PROBE_HEIGHT);
    read_frame(out);
}

}  // namespace

const ProbeScene probe_scenes[PROBE_SCENE_COUNT] = {
    {"immediate", "immediate", scene_immediate},
    {"mipmaps", "glu", scene_mipmaps},
    {"cylinder", "glu", scene_cylinder},
    {"spheremap", "spheremap", scene_sphere_map},
    {"light", "light", scene_light},
    {"lit_overlay", "light", scene_lit_overlay},
    {"intensity", "intensity", scene_intensity},
    {"readrgb", "readrgb", scene_read_rgb},
    {"tube_lit", "", scene_tube_lit},
    {"fog", "", scene_fog},
    {"particles", "", scene_particles},
};

void probe_init()
{
    make_pattern();
    pattern_texture = new_texture();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, PATTERN_SIZE, PATTERN_SIZE, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pattern_pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    picture_texture = new_texture();
    build_mipmaps_packed(3, PICTURE_WIDTH, PICTURE_HEIGHT, GL_RGB, picture_pixels);
    checker_texture = new_texture();
    build_mipmaps_packed(1, 2, 2, GL_LUMINANCE, CHECKER_PIXELS);
    create_render_texture();
    init_cube_field();
    init_particles();
    init_tube();
    glBindTexture(GL_TEXTURE_2D, 0);
    light_as_the_show();
}
