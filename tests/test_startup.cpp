// The show's set-up on real Mesa: the loading picture first, the GL state left for the
// first frame, every picture in its catalogue element, the fallbacks of an empty folder,
// and a second run in a new context as after a fullscreen toggle.
#include "tests/support/gl_test.h"
#include "tests/support/show_folder.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/demo_rand.h"
#include "desktop/sound/music.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/show_files.h"
#include "desktop/window.h"
#include "core/textures/texture.h"
#include <GL/glu.h>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace {

// Pairs each catalogue element with the file it must end up named after; entry 0 is the loading
// picture, which the swap hook counts apart from the rest.
struct CatalogueEntry {
    Texture* element;
    const char* file;
};

// The catalogue in load order, with the files the show expects.
const CatalogueEntry catalogue[SHOW_PICTURE_COUNT] = {
    {&loading_texture[0], "data/load.jpg"},
    {&base_textures[0], "data/default.jpg"},
    {&base_textures[1], "data/intro/land.jpg"},
    {&base_textures[2], "data/landskap.jpg"},
    {&picture_textures[0], "data/intro/thing4.jpg"},
    {&picture_textures[1], "data/intro/thing4b.jpg"},
    {&picture_textures[2], "data/intro/qorvel.jpg"},
    {&picture_textures[3], "data/intro/zeziv.jpg"},
    {&picture_textures[4], "data/intro/qorvel_mask.jpg"},
    {&picture_textures[5], "data/intro/zolt_mask.jpg"},
    {&picture_textures[6], "data/intro/zolt.jpg"},
    {&picture_textures[7], "data/pilu/demobilde1.jpg"},
    {&picture_textures[8], "data/textures/splines.jpg"},
    {&picture_textures[9], "data/pilu/demobilde5.jpg"},
    {&picture_textures[10], "data/lightpic.jpg"},
    {&picture_textures[11], "data/gs5.jpg"},
    {&picture_textures[12], "data/credits.jpg"},
    {&filter_textures[0], "data/intro/filter0.jpg"},
    {&filter_textures[1], "data/intro/eyes-1.jpg"},
    {&greets_textures[0], SHOW_PICTURE_FILES[19]},
    {&greets_textures[1], SHOW_PICTURE_FILES[20]},
    {&greets_textures[2], SHOW_PICTURE_FILES[21]},
    {&greets_textures[3], SHOW_PICTURE_FILES[22]},
    {&greets_textures[4], SHOW_PICTURE_FILES[23]},
    {&greets_textures[5], SHOW_PICTURE_FILES[24]},
    {&greets_textures[6], SHOW_PICTURE_FILES[25]},
    {&greets_textures[7], SHOW_PICTURE_FILES[26]},
    {&greets_textures[8], SHOW_PICTURE_FILES[27]},
    {&greets_textures[9], SHOW_PICTURE_FILES[28]},
};

// What the screen and the catalogue held at each buffer swap during a set-up.
struct SwapRecord {
    // Counts every swap, but only the first one is captured in the other fields.
    int swaps = 0;
    // Pixel at (320, 240), the middle of the 640 by 480 viewport the first test expects.
    std::array<unsigned char, 4> centre{};
    bool loading_picture_held = false;
    int other_pictures_held = 0;
    bool music_open = false;
};
// Written only by the swap hook below and reset to defaults in each test's SetUp.
SwapRecord swap_record;

// A new GL context on the test window, as open_window makes one for every window.
void enter_new_context()
{
    // The ASSERTs here return early from this void helper only, so a failed context leaves the
    // calling test running without it; device_context is pointed at the test window afterwards so
    // the show draws there.
    SDL_GLContext context = SDL_GL_CreateContext(test_gl_window());
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(test_gl_window(), context), 0);
    device_context = test_gl_window();
}

// Returns the RGB of texel (8, 8) from level 0 of the named texture, read into a tightly packed
// buffer; any texture whose width is not 16, such as the 2 by 2 fallback or an unbound name, gives
// {0, 0, 0}.
std::array<unsigned char, 3> texel_of(GLuint name)
{
    std::array<unsigned char, 16 * 16 * 3> pixels{};
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    if (width != 16) {
        return {};
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Row 8 times 16 texels plus column 8, times 3 bytes: offset 408.
    const int at = (8 * 16 + 8) * 3;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// Allows each channel to differ by up to 4 steps, leaving room for lossy JPEG decoding.
void expect_colour_near(std::array<unsigned char, 3> got, std::array<unsigned char, 3> want,
                        const char* what)
{
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(got[c], want[c], 4) << what << " channel " << c;
    }
}

// Advances a linear congruential state draws times, wrapping modulo 2^32 through unsigned
// arithmetic; from state 0, one draw gives 2531011. The startup test compares demo_rand_state with
// this result.
uint32_t rand_state_after(uint32_t state, int draws)
{
    for (int i = 0; i < draws; i++) {
        state = state * 214013u + 2531011u;
    }
    return state;
}

// 400 + 256 + 320 + 9216 values: terrain, scroll plane, wave table, particles.
constexpr int RANDOM_DRAWS_PER_SETUP = 10192;

}  // namespace

// Stands in front of SDL's swap for the whole test program: notes what the set-up had done
// by the time it showed its first picture, then swaps as usual.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    swap_record.swaps++;
    // Only the first swap is captured: it is the moment the loading picture is shown.
    if (swap_record.swaps == 1) {
        swap_record.centre = read_pixel(320, 240);
        // A gl_name_plus_one of zero means the element holds no GL texture.
        swap_record.loading_picture_held = loading_texture[0].gl_name_plus_one != 0;
        // Starts at 1 to skip the loading picture, so any count above zero means a later picture
        // loaded before the first swap.
        for (int i = 1; i < SHOW_PICTURE_COUNT; i++) {
            swap_record.other_pictures_held += catalogue[i].element->gl_name_plus_one != 0;
        }
        swap_record.music_open = music_stream != nullptr;
    }
    using Swap = void (*)(SDL_Window*);
    // Looked up once; RTLD_NEXT finds the next definition after this program's, which is SDL's own
    // swap.
    static Swap real_swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    real_swap(window);
}

class Startup : public GlTest {
protected:
    // The base set-up runs first so a context exists; each element is then released so no texture
    // survives from an earlier test, and the record is cleared last so only this test's swaps
    // count.
    void SetUp() override
    {
        GlTest::SetUp();
        enter_new_show_folder();
        for (const CatalogueEntry& entry : catalogue) {
            entry.element->release();
        }
        swap_record = SwapRecord{};
    }
    void TearDown() override
    {
        // Music is stopped before the base teardown so each test leaves with no open stream.
        stop_music(music_stream);
        GlTest::TearDown();
    }
};

TEST_F(Startup, EmptyFolderGivesCheckersSilenceAndTheFirstFrameState)
{
    enter_new_context();
    // Set away from 1 to prove that init_demo resets the three fades.
    timeline_state.author_logo_fade = timeline_state.event_logo_fade = timeline_state.zeziv_fade = 0.25f;
    // A 45 degree field of view gives the projection checked at the end: focal = 1 / tan(22.5°) ≈
    // 2.414, and element 0 is that times 480 / 640 ≈ 1.811.
    field_of_view = 45.0f;

    EXPECT_TRUE(init_demo());

    // With no files, every element must still carry its expected name and a 2 by 2 fallback
    // texture.
    for (const CatalogueEntry& entry : catalogue) {
        EXPECT_STREQ(entry.element->file_name, entry.file);
        EXPECT_NE(entry.element->gl_name_plus_one, 0u) << entry.file;
        EXPECT_EQ(entry.element->width, 2u) << entry.file;
        EXPECT_EQ(entry.element->height, 2u) << entry.file;
    }
    // No music file means no stream, yet init_demo still succeeds.
    EXPECT_EQ(music_stream, nullptr);
    EXPECT_EQ(timeline_state.author_logo_fade, 1.0f);
    EXPECT_EQ(timeline_state.event_logo_fade, 1.0f);
    EXPECT_EQ(timeline_state.zeziv_fade, 1.0f);

    struct Switch { GLenum cap; bool on; };
    const Switch switches[] = {
        {GL_DEPTH_TEST, true}, {GL_LIGHT1, true}, {GL_LIGHTING, true}, {GL_BLEND, false},
        {GL_FOG, false}, {GL_TEXTURE_2D, false}, {GL_TEXTURE_GEN_S, false},
        {GL_TEXTURE_GEN_T, false},
    };
    for (const Switch& s : switches) {
        EXPECT_EQ(glIsEnabled(s.cap) == GL_TRUE, s.on) << "switch 0x" << std::hex << s.cap;
    }
    struct Setting { GLenum name; GLint value; };
    const Setting settings[] = {
        {GL_SHADE_MODEL, GL_SMOOTH}, {GL_DEPTH_FUNC, GL_LEQUAL},
        {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}, {GL_FOG_HINT, GL_DONT_CARE},
        {GL_BLEND_SRC, GL_SRC_ALPHA}, {GL_BLEND_DST, GL_ONE}, {GL_FOG_MODE, GL_LINEAR},
        {GL_MATRIX_MODE, GL_MODELVIEW}, {GL_TEXTURE_BINDING_2D, static_cast<GLint>(render_texture)},
    };
    for (const Setting& s : settings) {
        GLint value = 0;
        glGetIntegerv(s.name, &value);
        EXPECT_EQ(value, s.value) << "setting 0x" << std::hex << s.name;
    }
    EXPECT_NE(render_texture, 0u);

    using F4 = std::array<float, 4>;
    // Compared exactly, so the set-up must store these values as given.
    EXPECT_EQ(read_floats4(GL_COLOR_CLEAR_VALUE), (F4{0.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(read_floats4(GL_CURRENT_COLOR), (F4{1.0f, 1.0f, 1.0f, 0.5f}));
    EXPECT_EQ(read_floats4(GL_FOG_COLOR), (F4{0.3f, 0.3f, 0.4f, 1.0f}));
    F4 light{};
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, light.data());
    EXPECT_EQ(light, (F4{0.5f, 0.5f, 0.5f, 1.0f}));
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, light.data());
    EXPECT_EQ(light, (F4{1.0f, 1.0f, 1.0f, 1.0f}));
    glGetLightfv(GL_LIGHT1, GL_POSITION, light.data());
    EXPECT_EQ(light, (F4{0.0f, 0.0f, 1.0f, 1.0f}));
    GLfloat fog[3] = {};
    glGetFloatv(GL_FOG_DENSITY, &fog[0]);
    glGetFloatv(GL_FOG_START, &fog[1]);
    glGetFloatv(GL_FOG_END, &fog[2]);
    // Float comparison with a few ulps of slack, since 0.35 has no exact float form.
    EXPECT_FLOAT_EQ(fog[0], 0.35f);
    EXPECT_EQ(fog[1], 10.0f);
    EXPECT_EQ(fog[2], 35.0f);
    GLdouble depth_clear = 0.0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth_clear);
    EXPECT_EQ(depth_clear, 1.0);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    const auto modelview = read_matrix(GL_MODELVIEW_MATRIX);
    const auto projection = read_matrix(GL_PROJECTION_MATRIX);
    const float focal = static_cast<float>(1.0 / std::tan(22.5 * M_PI / 180.0));
    // Indices 0, 5, 10 and 15 are the diagonal, so the modelview must be the identity.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << "modelview " << i;
    }
    EXPECT_NEAR(projection[5], focal, 1e-5);
    EXPECT_NEAR(projection[0], focal * 480.0f / 640.0f, 1e-5);
}

TEST_F(Startup, ShowsTheLoadingPictureFirstThenLoadsEveryPictureIntoItsElement)
{
    write_show_pictures();
    // Music is written too, so the checks below can see it open only after the first swap.
    write_show_music(1.0);
    enter_new_context();

    EXPECT_TRUE(init_demo());

    // Exactly one swap during set-up: the loading screen, drawn before anything else is loaded.
    ASSERT_EQ(swap_record.swaps, 1);
    EXPECT_TRUE(swap_record.loading_picture_held);
    EXPECT_EQ(swap_record.other_pictures_held, 0);
    EXPECT_FALSE(swap_record.music_open);
    const auto load_colour = show_picture_colour(0);
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(swap_record.centre[c], load_colour[c], 4) << "loading screen channel " << c;
    }

    for (int i = 0; i < SHOW_PICTURE_COUNT; i++) {
        const CatalogueEntry& entry = catalogue[i];
        // ASSERT stops at the first file out of order, since later indices would then mismatch
        // too.
        ASSERT_STREQ(SHOW_PICTURE_FILES[i], entry.file) << "load order, file " << i;
        EXPECT_STREQ(entry.element->file_name, entry.file);
        EXPECT_EQ(entry.element->width, 16u) << entry.file;
        // Subtracting one from gl_name_plus_one gives the GL texture name.
        expect_colour_near(texel_of(entry.element->gl_name_plus_one - 1), show_picture_colour(i),
                           entry.file);
    }
    EXPECT_NE(music_stream, nullptr);
}

// A fullscreen toggle: the same set-up in a fresh context, with the show's own state
// (light ramps, field of view) kept and the random sequence continued.
TEST_F(Startup, RunsAgainInANewContextAfterAToggle)
{
    write_show_pictures();
    enter_new_context();
    // Captured before the first set-up so both runs can be measured from one starting point.
    const uint32_t state_before = demo_rand_state;
    init_demo();
    EXPECT_EQ(demo_rand_state, rand_state_after(state_before, RANDOM_DRAWS_PER_SETUP));

    // These values are changed between runs: the fades must be reset by the second set-up, while
    // the ramps and field of view must survive it.
    timeline_state.author_logo_fade = timeline_state.event_logo_fade = timeline_state.zeziv_fade = 0.0f;
    for (int i = 0; i < 4; i++) {
        timeline_state.light_ambient_ramp[i] = 0.25f;
        timeline_state.light_diffuse_ramp[i] = 0.5f;
    }
    field_of_view = 135.0f;
    // Changed in the old context; the second set-up must still leave the new context's fog start
    // at 10.
    glFogf(GL_FOG_START, 0.0f);

    enter_new_context();
    EXPECT_TRUE(init_demo());

    // The second run continues the random sequence rather than reseeding it: twice 10192 draws
    // from the first starting state.
    EXPECT_EQ(demo_rand_state, rand_state_after(state_before, 2 * RANDOM_DRAWS_PER_SETUP));
    EXPECT_EQ(timeline_state.author_logo_fade, 1.0f);
    EXPECT_EQ(timeline_state.event_logo_fade, 1.0f);
    EXPECT_EQ(timeline_state.zeziv_fade, 1.0f);
    EXPECT_EQ(timeline_state.light_ambient_ramp[0], 0.25f);
    EXPECT_EQ(timeline_state.light_diffuse_ramp[2], 0.5f);
    EXPECT_EQ(field_of_view, 135.0f);
    GLfloat fog_start = 0.0f;
    glGetFloatv(GL_FOG_START, &fog_start);
    EXPECT_EQ(fog_start, 10.0f);
    // Texture names must be valid in the new context, so the set-up recreates them rather than
    // keeping the old context's names.
    EXPECT_EQ(glIsTexture(render_texture), GL_TRUE);
    for (int i = 0; i < SHOW_PICTURE_COUNT; i++) {
        const GLuint name = catalogue[i].element->gl_name_plus_one - 1;
        ASSERT_EQ(glIsTexture(name), GL_TRUE) << catalogue[i].file;
        expect_colour_near(texel_of(name), show_picture_colour(i), catalogue[i].file);
    }
}
