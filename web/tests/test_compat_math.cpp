// The web GL layer's arithmetic (web/gl/compat_math.cpp) held against Mesa: lit colours
// and sphere-map coordinates from GL's feedback mode, which hands back each vertex after
// lighting and texgen; RGB packing and intensity textures from Mesa's own read-backs.
#include "web/gl/compat_math.h"

#include "tests/support/gl_test.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Transforms from identity to the lattice's scaled and mirrored cubes.
struct Transform {
    const char* name;
    float translate[3];
    float angle;  // degrees about the axis below
    float axis[3];
    float scale[3];
};

// Negative scale mirrors the cube, and unequal scales in the last entry make the normal matrix
// differ from the modelview's rotation part.
const Transform TRANSFORMS[] = {
    {"identity", {0, 0, 0}, 0, {0, 0, 1}, {1, 1, 1}},
    {"rigid", {0.3f, -0.2f, -5.0f}, 30, {1, 2, 3}, {1, 1, 1}},
    {"lattice cube", {1.2f, -0.8f, -8.0f}, 75, {0.3f, 1, 0.2f}, {0.18f, 0.18f, 0.18f}},
    {"mirrored cube", {-1.0f, 0.4f, -6.0f}, 140, {1, 0, 1}, {-0.12f, -0.12f, -0.12f}},
    {"uneven", {0.5f, 0.5f, -3.0f}, 20, {0, 1, 0}, {1.0f, 2.0f, 0.5f}},
};

struct Vertex {
    float position[3];
    float normal[3];
};

// Inside the ortho volume below under every transform; normals of unit and other lengths.
const Vertex VERTICES[] = {
    {{0.5f, 0.2f, -1.0f}, {0.0f, 0.0f, 1.0f}},
    {{-1.0f, 1.5f, 0.5f}, {0.577f, 0.577f, 0.577f}},
    {{1.0f, -1.0f, 1.0f}, {0.2f, -0.9f, 0.1f}},
    {{0.1f, 0.0f, -0.5f}, {0.0f, 1.0f, 0.0f}},
    {{-0.7f, -0.3f, 0.9f}, {-1.0f, 0.0f, 0.0f}},
};

// normalize turns on GL_NORMALIZE in Mesa and lighting.normalize in the layer.
struct LightCase {
    const char* name;
    float position[4];
    bool set_under_transform;  // glLightfv(GL_POSITION) with the transform loaded
    bool normalize;
};

// The show's light first (eye-space +z, a point), then a moved point and a direction.
const LightCase LIGHT_CASES[] = {
    {"show's light", {0.0f, 0.0f, 1.0f, 1.0f}, false, false},
    {"moved point", {2.0f, -1.0f, 3.0f, 1.0f}, true, false},
    {"direction", {1.0f, 1.0f, 1.0f, 0.0f}, false, false},
    {"normalized", {0.0f, 0.0f, 1.0f, 1.0f}, false, true},
};

// Light 1's ambient and diffuse, given identically to Mesa and to the layer.
const float LIGHT_AMBIENT[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float LIGHT_DIFFUSE[4] = {0.3f, 0.25f, 0.2f, 1.0f};  // below 1, so little saturates

// Leaves the modelview matrix as translate·rotate·scale, so a vertex is scaled first, then
// rotated, then moved.
void load_transform(const Transform& t)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(t.translate[0], t.translate[1], t.translate[2]);
    glRotatef(t.angle, t.axis[0], t.axis[1], t.axis[2]);
    glScalef(t.scale[0], t.scale[1], t.scale[2]);
}

// One point through Mesa in feedback mode: its colour and texture coordinate.
void mesa_vertex(const Vertex& v, float colour[4], float st[2])
{
    // With GL_3D_COLOR_TEXTURE a point comes back as 12 floats: the token, x, y, z, the RGBA
    // colour at 4 to 7 and s, t, r, q at 8 to 11.
    float buffer[64] = {};
    glFeedbackBuffer(64, GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_POINTS);
    glNormal3fv(v.normal);
    // The coordinate is set to zero so that, without texgen, the feedback shows 0 for s and t.
    glTexCoord2f(0.0f, 0.0f);
    glVertex3fv(v.position);
    glEnd();
    // Leaving feedback mode returns the count of floats written; a clipped point writes none.
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_EQ(used, 12) << "the point was clipped";
    ASSERT_EQ(buffer[0], static_cast<float>(GL_POINT_TOKEN));
    for (int k = 0; k < 4; ++k) {
        colour[k] = buffer[4 + k];
    }
    st[0] = buffer[8];
    st[1] = buffer[9];
}

// Computes what the layer sees from the current modelview matrix, through the layer's own
// functions; normalize divides the eye normal by its length afterwards.
void layer_eye_space(const Vertex& v, bool normalize, float eye[4], float eye_normal[3])
{
    float m[16];
    float nm[9];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The normal matrix must be computable for each transform used here, or the vertex is not
    // checked.
    ASSERT_TRUE(compat_normal_matrix(m, nm));
    const float p[4] = {v.position[0], v.position[1], v.position[2], 1.0f};
    compat_transform_point(m, p, eye);
    compat_transform_normal(nm, v.normal, eye_normal);
    if (normalize) {
        const float l = std::sqrt(eye_normal[0] * eye_normal[0] + eye_normal[1] * eye_normal[1] +
                                  eye_normal[2] * eye_normal[2]);
        for (int k = 0; k < 3; ++k) {
            eye_normal[k] /= l;
        }
    }
}

class CompatMath : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The wide orthographic volume, ±20 across and ±50 deep, holds every listed vertex under
        // every transform.
        glOrtho(-20.0, 20.0, -20.0, 20.0, -50.0, 50.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Undoes the state the tests enable, so a later test starts unlit, unnormalized and without
    // texgen.
    void TearDown() override
    {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT1);
        glDisable(GL_NORMALIZE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glLoadIdentity();
        GlTest::TearDown();
    }
};

TEST_F(CompatMath, LitColoursMatchMesa)
{
    for (const LightCase& light : LIGHT_CASES) {
        for (const Transform& t : TRANSFORMS) {
            // A fresh layer lighting state per case, with light 1 given the same values Mesa gets
            // below.
            CompatLighting lighting;
            compat_default_lighting(&lighting);
            CompatLight& l1 = lighting.lights[1];
            l1.enabled = true;
            std::copy(LIGHT_AMBIENT, LIGHT_AMBIENT + 4, l1.ambient);
            std::copy(LIGHT_DIFFUSE, LIGHT_DIFFUSE + 4, l1.diffuse);
            lighting.normalize = light.normalize;

            // GL stores a light position multiplied by the modelview matrix current at glLightfv;
            // the layer's copy is multiplied by that same matrix, identity unless the case sets
            // the light under the transform.
            glLoadIdentity();
            if (light.set_under_transform) {
                load_transform(t);
            }
            float m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);
            compat_transform_point(m, light.position, l1.position);
            glLightfv(GL_LIGHT1, GL_AMBIENT, LIGHT_AMBIENT);
            glLightfv(GL_LIGHT1, GL_DIFFUSE, LIGHT_DIFFUSE);
            glLightfv(GL_LIGHT1, GL_POSITION, light.position);
            glEnable(GL_LIGHT1);
            glEnable(GL_LIGHTING);
            if (light.normalize) {
                glEnable(GL_NORMALIZE);
            } else {
                glDisable(GL_NORMALIZE);
            }
            // Loaded again after the light is set, so it moves the vertices, and moves the light
            // only when the case set it under the transform.
            load_transform(t);
            for (const Vertex& v : VERTICES) {
                float mesa[4];
                float st[2];
                mesa_vertex(v, mesa, st);
                float eye[4];
                float eye_normal[3];
                // False here: normalization is left to compat_light_vertex through
                // lighting.normalize, set from the same case as Mesa's GL_NORMALIZE.
                layer_eye_space(v, false, eye, eye_normal);
                float layer[4];
                compat_light_vertex(lighting, eye, eye_normal, layer);
                for (int k = 0; k < 4; ++k) {
                    // Each channel, alpha included, must agree with Mesa within 2e-5.
                    EXPECT_NEAR(layer[k], mesa[k], 2e-5f)
                        << light.name << ", " << t.name << ", channel " << k;
                }
            }
        }
    }
}

TEST_F(CompatMath, SphereMapCoordinatesMatchMesa)
{
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // Mesa generates coordinates only for a unit that textures.
    GLuint texture = 0;
    const unsigned char white[3] = {255, 255, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
    glEnable(GL_TEXTURE_2D);
    // Each transform runs with and without GL_NORMALIZE; compat_sphere_map takes no such flag, so
    // layer_eye_space normalizes the normal to match.
    for (const bool normalize : {false, true}) {
        if (normalize) {
            glEnable(GL_NORMALIZE);
        } else {
            glDisable(GL_NORMALIZE);
        }
        for (const Transform& t : TRANSFORMS) {
            load_transform(t);
            for (const Vertex& v : VERTICES) {
                float colour[4];
                float mesa[2];
                mesa_vertex(v, colour, mesa);
                float eye[4];
                float eye_normal[3];
                layer_eye_space(v, normalize, eye, eye_normal);
                float layer[2];
                compat_sphere_map(eye, eye_normal, layer);
                EXPECT_NEAR(layer[0], mesa[0], 2e-5f) << t.name << (normalize ? ", normalized" : "");
                EXPECT_NEAR(layer[1], mesa[1], 2e-5f) << t.name << (normalize ? ", normalized" : "");
            }
        }
    }
    // Texturing is switched off before the texture goes, leaving later tests untextured.
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
}

// Draws a frame of distinct pixels to read back.
void draw_gradient()
{
    // Pixel-for-pixel projection over 640x480 with depth testing off; the quad's four corner
    // colours are interpolated across it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 640.0, 0.0, 480.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.0f, 0.2f);
    glVertex2f(0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.4f);
    glVertex2f(640.0f, 0.0f);
    glColor3f(0.3f, 0.2f, 1.0f);
    glVertex2f(640.0f, 480.0f);
    glColor3f(0.9f, 0.9f, 0.0f);
    glVertex2f(0.0f, 480.0f);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
}

TEST_F(CompatMath, RgbPackingMatchesMesasRgbReadBack)
{
    draw_gradient();
    constexpr int X = 3, Y = 5, W = 37, H = 11;  // odd width: every alignment pads
    std::vector<uint8_t> rgba(W * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The region is read once as RGBA, the layer's input for every alignment.
    glReadPixels(X, Y, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (const int alignment : {1, 2, 4, 8}) {
        // At 37 pixels a row is 111 bytes; alignments 2, 4 and 8 round it to 112, alignment 1
        // leaves 111.
        const size_t size = compat_row_bytes(W, 3, alignment) * H;
        // Both buffers start with the same filler, so padding neither side writes compares equal
        // and any byte written there shows.
        std::vector<uint8_t> mesa(size, 0xAB);  // padding must stay as it was
        std::vector<uint8_t> layer(size, 0xAB);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glReadPixels(X, Y, W, H, GL_RGB, GL_UNSIGNED_BYTE, mesa.data());
        compat_pack_rgb(rgba.data(), W, H, alignment, layer.data());
        EXPECT_EQ(layer, mesa) << "alignment " << alignment;
    }
    // Alignment 4 and depth testing are restored for the tests after.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glEnable(GL_DEPTH_TEST);
}

// Texturing and blending must see the layer's LUMINANCE_ALPHA texture exactly as Mesa's
// GL_INTENSITY one: both are drawn texel for texel, weighted by their own alpha, over
// the same background, for an upload and for a copy of the frame.
void draw_texels(int x, int y, int w, int h)
{
    // Nearest filtering with a quad the texture's own size in pixels: each pixel shows exactly one
    // texel, unmixed.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 640.0, 0.0, 480.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Alpha blending over the background makes each texel's alpha show in the result, not only its
    // colour.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The current colour modulates the texels with three unequal channels, so a wrongly weighted
    // channel changes the pixels.
    glColor4f(0.9f, 0.7f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(x, y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(x + w, y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(x + w, y + h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(x, y + h);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Four bytes a pixel is a multiple of 4, so alignment 4 adds no row padding.
std::vector<uint8_t> read_rgba(int x, int y, int w, int h)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Mesa's intensity texture at (0, 0) and the layer's at (w, 0), both over grey.
void compare_intensity_texels(GLuint mesa_texture, const std::vector<uint8_t>& layer_la, int w,
                              int h, const char* what)
{
    // The grey is cleared over the whole frame, then the clear colour goes back to black with zero
    // alpha.
    glClearColor(0.4f, 0.4f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, mesa_texture);
    draw_texels(0, 0, w, h);
    GLuint layer_texture = 0;
    glGenTextures(1, &layer_texture);
    glBindTexture(GL_TEXTURE_2D, layer_texture);
    // Alignment 1 takes the layer's bytes as tightly packed rows of two bytes per texel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, layer_la.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    draw_texels(w, 0, w, h);
    glDeleteTextures(1, &layer_texture);
    // Mesa's half from x 0 to w and the layer's from w to 2w must match byte for byte.
    EXPECT_EQ(read_rgba(0, 0, w, h), read_rgba(w, 0, w, h)) << what;
}

TEST_F(CompatMath, IntensityAsLuminanceAlphaTexturesAndBlendsAsMesa)
{
    constexpr int W = 16, H = 8;  // powers of two, as the web needs to repeat
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDisable(GL_DEPTH_TEST);
    struct Source {
        GLenum format;
        int components;
        int alignment;
    };
    // Each source gives the layer the same alignment it gives Mesa, so both skip the same row
    // padding.
    const Source SOURCES[] = {{GL_LUMINANCE, 1, 4}, {GL_RGB, 3, 1}, {GL_RGBA, 4, 4}};
    for (const Source& s : SOURCES) {
        // At 16 pixels luminance rows are 16 bytes, RGB 48, RGBA 64, so none of these sources
        // pads.
        std::vector<uint8_t> image(compat_row_bytes(W, s.components, s.alignment) * H);
        for (size_t i = 0; i < image.size(); ++i) {
            // A fixed byte pattern, i * 29 + 7 taken modulo 256 by the cast, so neighbouring bytes
            // differ.
            image[i] = static_cast<uint8_t>(i * 29 + 7);
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, s.alignment);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY, W, H, 0, s.format, GL_UNSIGNED_BYTE,
                     image.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Two bytes per texel for the layer's luminance-alpha texture.
        std::vector<uint8_t> layer(W * H * 2);
        compat_intensity_to_luminance_alpha(image.data(), W, H, s.components, s.alignment,
                                            layer.data());
        compare_intensity_texels(texture, layer, W, H, s.format == GL_RGB ? "RGB upload"
                                                       : s.format == GL_RGBA ? "RGBA upload"
                                                                             : "luminance upload");
    }
    // The copy: Mesa copies the frame as GL_INTENSITY, the layer reads it back as RGBA.
    draw_gradient();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Copy and read-back both take the region at (100, 50) before compare_intensity_texels clears
    // the frame.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY, 100, 50, W, H, 0);
    const std::vector<uint8_t> rgba = read_rgba(100, 50, W, H);
    std::vector<uint8_t> layer(W * H * 2);
    // Four components at alignment 4: the RGBA read-back has no row padding.
    compat_intensity_to_luminance_alpha(rgba.data(), W, H, 4, 4, layer.data());
    compare_intensity_texels(texture, layer, W, H, "copy");
    glDeleteTextures(1, &texture);
    glEnable(GL_DEPTH_TEST);
}

// The emulation truncates colour bytes, Mesa rounds: what the layer sends must land on
// Mesa's byte for every level, at the edges too.
TEST(CompatBytes, SentColourTruncatesToTheRoundedByte)
{
    // 2551 values, ten per byte step; i = 5 gives v * 255 = 0.5, so each odd multiple of 5 lands
    // on a midpoint where rounding and truncation part.
    for (int i = 0; i <= 2550; ++i) {
        const float v = static_cast<float>(i) / 2550.0f;
        // Multiplying by 255 and truncating, as the emulation does, must give the byte that
        // rounding gives.
        const int sent = static_cast<int>(static_cast<double>(compat_byte_exact(v)) * 255.0);
        EXPECT_EQ(sent, static_cast<int>(std::lround(v * 255.0f))) << v;
    }
    // Out-of-range values must land on 0 and 255.
    EXPECT_EQ(static_cast<int>(compat_byte_exact(-0.5f) * 255.0), 0);
    EXPECT_EQ(static_cast<int>(compat_byte_exact(1.5f) * 255.0), 255);
}

}  // namespace
