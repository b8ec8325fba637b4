// Overlays, render-to-texture and the radial blur on real Mesa: pictures come out upright,
// the corner copy takes only its 128x128 pixels, and every operation leaves exactly the GL
// state the timeline counts on.
#include "core/compositing/overlay.h"
#include "core/compositing/radial_blur.h"
#include "tests/support/gl_test.h"
#include "tests/support/jpeg_fixture.h"
#include "core/textures/texture.h"

#include <cmath>
#include <cstdlib>

namespace {

const Rgb RED = {255, 0, 0};
const Rgb BLUE = {0, 0, 255};
// First rows red, last rows blue.
const Quadrants RED_OVER_BLUE = {RED, RED, BLUE, BLUE};

GLint get_int(GLenum which)
{
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

void expect_pixel_near(int x, int y, int r, int g, int b, int tolerance)
{
    auto p = read_pixel(x, y);
    EXPECT_NEAR(p[0], r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], b, tolerance) << "at " << x << "," << y;
}

class Compositing : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (render_texture == 0) {
            create_render_texture();
        }
    }

    // The red-over-blue picture, loaded and bound through the program's own loader.
    void load_red_over_blue()
    {
        std::string path = write_fixture("red_over_blue.jpg", quadrant_jpeg(RED_OVER_BLUE, 64, 64));
        ASSERT_TRUE(picture.load_jpeg(path.c_str(), false));
    }

    Texture picture;
};

TEST_F(Compositing, ScreenQuadShowsTheFirstRowAtTheTop)
{
    load_red_over_blue();
    draw_screen_quad(640, 480);
    expect_pixel_near(320, 475, 255, 0, 0, 8);  // read_pixel counts y from the bottom
    expect_pixel_near(5, 300, 255, 0, 0, 8);
    expect_pixel_near(320, 4, 0, 0, 255, 8);
    expect_pixel_near(635, 150, 0, 0, 255, 8);
}

// The scene drawn into the corner comes back over the whole window, still upright.
TEST_F(Compositing, SinglePassBlurShowsTheCornerUpright)
{
    load_red_over_blue();
    glViewport(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
    draw_screen_quad(640, 480);
    copy_to_render_texture(640, 480, GL_RGB);
    draw_radial_blur(1, 0.02f, 640, 480);
    // One pass at alpha 0.2 adds a fifth of each texel.
    expect_pixel_near(320, 470, 51, 0, 0, 3);
    expect_pixel_near(320, 10, 0, 0, 51, 3);
    expect_pixel_near(10, 470, 51, 0, 0, 3);
    expect_pixel_near(630, 10, 0, 0, 51, 3);
}

struct OverlayCase {
    const char* label;
    void (*draw)(int, int);
    bool texturing_before;
    bool texturing_after;
};

// The overlays restore both matrices and leave model-view current whatever mode the
// caller was in; only the screen quad switches texturing (off); colour, binding, blending
// and depth test are the caller's.
TEST_F(Compositing, OverlaysLeaveOnlyTheirOwnStateChanged)
{
    const OverlayCase cases[] = {
        {"screen quad, texturing on", draw_screen_quad, true, false},
        {"screen quad, texturing off", draw_screen_quad, false, false},
        {"plain quad, texturing on", draw_plain_quad, true, true},
        {"plain quad, texturing off", draw_plain_quad, false, false},
    };
    load_red_over_blue();
    const GLint bound = get_int(GL_TEXTURE_BINDING_2D);
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.label);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1.0, 1.0, -0.75, 0.75, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1.0f, 2.0f, -3.0f);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        const auto projection = read_matrix(GL_PROJECTION_MATRIX);
        const auto modelview = read_matrix(GL_MODELVIEW_MATRIX);
        glMatrixMode(GL_PROJECTION);
        if (c.texturing_before) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);

        c.draw(640, 480);

        EXPECT_EQ(read_matrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, c.texturing_after);
        EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), bound);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
        const auto colour = read_floats4(GL_CURRENT_COLOR);
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
        EXPECT_EQ(get_int(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), 1);
    }
    glDisable(GL_BLEND);
}

TEST_F(Compositing, PlainQuadWithTexturingOffIsAFlatFill)
{
    glColor3f(0.0f, 1.0f, 0.0f);
    draw_plain_quad(640, 480);
    expect_pixel_near(0, 0, 0, 255, 0, 0);
    expect_pixel_near(639, 479, 0, 255, 0, 0);
    expect_pixel_near(320, 240, 0, 255, 0, 0);
}

// The quads lie at window depth 0.5: nearer geometry already drawn hides them.
TEST_F(Compositing, ScreenQuadIsHiddenBehindNearerSceneWithDepthTestOn)
{
    load_red_over_blue();
    glEnable(GL_DEPTH_TEST);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    draw_screen_quad(640, 480);
    expect_pixel_near(320, 400, 0, 0, 0, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_screen_quad(640, 480);
    expect_pixel_near(320, 400, 255, 0, 0, 8);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(Compositing, BlankRenderTextureIs128SquareZeroAndLinear)
{
    GLuint name = create_blank_texture();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    GLint width = 0, height = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, RENDER_TEXTURE_SIZE);
    EXPECT_EQ(height, RENDER_TEXTURE_SIZE);
    EXPECT_TRUE(format == 4 || format == GL_RGBA) << format;
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    GLint min_filter = 0, mag_filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    EXPECT_EQ(min_filter, GL_LINEAR);
    EXPECT_EQ(mag_filter, GL_LINEAR);
    std::vector<unsigned char> texels(RENDER_TEXTURE_SIZE * RENDER_TEXTURE_SIZE * 4, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(std::count(texels.begin(), texels.end(), 0), static_cast<long>(texels.size()));
    glDeleteTextures(1, &name);
}

TEST_F(Compositing, DeleteRenderTextureFreesTheName)
{
    create_render_texture();
    GLuint name = render_texture;
    ASSERT_TRUE(glIsTexture(name));
    delete_render_texture();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(render_texture, 0u);
}

struct CopyCase {
    GLenum format;
    std::array<int, 3> drawn;  // one blur pass at alpha 0.2 of a (200, 50, 10) corner
};

// Only the lower-left 128x128 pixels reach the texture (the rest of the frame is green);
// the frame and depth are cleared and the viewport is the whole window again.
// GL_LUMINANCE keeps the red level as grey; GL_INTENSITY also makes it the alpha, so its
// pass adds 200 x 0.2 x 200/255 instead of 200 x 0.2.
TEST_F(Compositing, CopyTakesOnlyTheCornerThenClearsAndRestoresTheViewport)
{
    const CopyCase cases[] = {
        {GL_RGB, {40, 10, 2}},
        {GL_LUMINANCE, {40, 40, 40}},
        {GL_INTENSITY, {31, 31, 31}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.format);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
        glClearColor(200 / 255.0f, 50 / 255.0f, 10 / 255.0f, 1.0f);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glViewport(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
        glBindTexture(GL_TEXTURE_2D, 0);

        copy_to_render_texture(640, 480, c.format);

        EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(render_texture));
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, static_cast<GLint>(c.format));
        // Green pixels from outside the corner would read back with red 0.
        std::vector<unsigned char> red(RENDER_TEXTURE_SIZE * RENDER_TEXTURE_SIZE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
        EXPECT_EQ(std::count(red.begin(), red.end(), 200), static_cast<long>(red.size()));

        for (auto xy : {std::array<int, 2>{10, 10}, {300, 300}, {639, 479}}) {
            expect_pixel_near(xy[0], xy[1], 0, 0, 0, 0);
            float depth = 0.0f;
            glReadPixels(xy[0], xy[1], 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            EXPECT_FLOAT_EQ(depth, 1.0f);
        }
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], 640);
        EXPECT_EQ(viewport[3], 480);

        draw_radial_blur(1, 0.0f, 640, 480);
        expect_pixel_near(320, 240, c.drawn[0], c.drawn[1], c.drawn[2], 1);
        glDisable(GL_DEPTH_TEST);
    }
}

struct BlurCase {
    int passes;
    float step;
    float last_alpha;  // current alpha afterwards; negative: the caller's colour is kept
    int added;         // what the passes add to a black frame from a corner of grey 100
};

// Pass alphas fall from 0.2 by 0.2 / passes: 8 passes add up to 0.9 and 15 to 1.6 of
// the copy. Whatever the pass count, the blur leaves the same switches behind.
TEST_F(Compositing, RadialBlurPassesAndTheStateItLeaves)
{
    const BlurCase cases[] = {
        {1, 0.02f, 0.2f, 20},
        {8, 0.01f, 0.025f, 90},
        {15, 0.02f, 0.2f / 15, 160},
        {15, 0.015f, 0.2f / 15, 160},
        {0, 0.01f, -1.0f, 0},
        {-3, 0.01f, -1.0f, 0},
    };
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(c.passes);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE);
        glClearColor(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        copy_to_render_texture(640, 480, GL_RGB);

        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
        glMatrixMode(GL_PROJECTION);

        draw_radial_blur(c.passes, c.step, 640, 480);

        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        const auto colour = read_floats4(GL_CURRENT_COLOR);
        if (c.last_alpha >= 0.0f) {
            EXPECT_EQ(colour[0], 1.0f);
            EXPECT_NEAR(colour[3], c.last_alpha, 1e-6f);
        } else {
            EXPECT_EQ(colour[3], 0.5f);
        }
        // Each pass is rounded to the 8-bit frame on its own, so allow one step per pass.
        const int tolerance = c.passes > 0 ? c.passes : 0;
        expect_pixel_near(320, 240, c.added, c.added, c.added, tolerance);
        expect_pixel_near(2, 2, c.added, c.added, c.added, tolerance);
        expect_pixel_near(637, 477, c.added, c.added, c.added, tolerance);
        glDisable(GL_DEPTH_TEST);
    }
}

// The passes magnify about the centre: a mark at the copy's centre stays at the window's
// centre, while a mark off the centre is pushed outward by the later passes.
TEST_F(Compositing, LaterPassesMagnifyAboutTheCentre)
{
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glScissor(60, 60, 8, 8);  // centre of the copy
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(16, 60, 4, 8);  // left of centre, at s = 0.125 to 0.156
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    copy_to_render_texture(640, 480, GL_RGB);
    // Offset 0.1 in the only other pass: s = 0.125 lands at x = (0.125 - 0.1) / 0.8 of the width.
    draw_radial_blur(2, 0.1f, 640, 480);
    expect_pixel_near(320, 240, 255 * 3 / 10, 255 * 3 / 10, 255 * 3 / 10, 3);
    const int first_pass_x = static_cast<int>(640 * 0.14f);
    const int second_pass_x = static_cast<int>(640 * (0.14f - 0.1f) / 0.8f);
    expect_pixel_near(first_pass_x, 240, 51, 51, 51, 3);
    expect_pixel_near(second_pass_x, 240, 26, 26, 26, 3);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace
