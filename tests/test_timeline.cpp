// The show's 43 cues on real Mesa: which cues run at every bound of the score (just below,
// at and just above it, as a float clock sees it), the levels the fades, flashes, greets and
// light ramps reach, state carried across a fullscreen toggle, and the whole show played
// to its end with a fixed-step clock.
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"
#include "tests/support/show_folder.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/particles.h"
#include "core/effects/quad_chain.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/tube.h"
#include "desktop/sound/music.h"
#include "core/sequencer/demo.h"
#include "core/clock.h"
#include "desktop/window.h"
#include "core/textures/texture.h"
#include <bitset>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

constexpr double NEVER = std::numeric_limits<double>::infinity();
constexpr int CUE_COUNT = 43;
using CueSet = std::bitset<CUE_COUNT + 1>;  // bit n: cue n runs

CueSet cues(std::initializer_list<int> numbers)
{
    CueSet set;
    for (int n : numbers) {
        set.set(static_cast<size_t>(n));
    }
    return set;
}

std::string cue_list(const CueSet& set)
{
    std::string text;
    for (int n = 1; n <= CUE_COUNT; n++) {
        if (set.test(static_cast<size_t>(n))) {
            text += (text.empty() ? "" : " ") + std::to_string(n);
        }
    }
    return "{" + text + "}";
}

// The score as the show's description gives it: each cue's window with its bounds' sense.
struct Window {
    int cue;
    double from;
    bool from_included;
    double to;
    bool to_included;
};

const Window score[] = {
    {1, -NEVER, false, 5.7, true},
    {2, -NEVER, false, 91.35, true},
    {3, 17.85, false, 92.35, false},
    {4, 91.35, true, 92.35, false},
    {5, 91.35, true, 118.32, false},
    {6, -NEVER, false, 118.32, false},
    {7, 50.765507, true, 63.27, false},
    {8, 64.27, true, 71.05, false},
    {9, 71.05, true, 77.83, false},
    {10, 98.14, true, 104.07, false},
    {11, 118.32, true, 121.7, false},
    {12, 118.0, true, 118.32, false},
    {13, 118.32, true, 145.36, false},
    {14, 116.68, true, 116.73, true},
    {14, 116.82, true, 116.87, true},
    {14, 117.01, true, 117.06, true},
    {14, 117.20, true, 117.25, true},
    {14, 117.39, true, 117.44, true},
    {14, 117.55, true, 117.60, true},
    {14, 117.75, true, 117.80, true},
    {14, 117.94, true, 118.99, true},
    {15, 145.36, true, 146.36, false},
    {16, 145.36, true, 152.13, false},
    {17, 152.13, true, 153.13, false},
    {18, 152.13, true, 158.85, false},
    {19, 158.85, true, 159.85, false},
    {20, 158.85, true, 212.95845, false},
    {21, 165.656342, true, 166.656342, false},
    {22, 166.656342, true, 167.656342, false},
    {23, 168.990097, true, 169.990097, false},
    {24, 169.990097, true, 170.990097, false},
    {25, 172.373886, true, 173.373886, false},
    {26, 173.373886, true, 174.373886, false},
    {27, 175.774368, true, 176.774368, false},
    {28, 176.774368, true, 177.774368, false},
    {29, 179.158173, true, 180.158173, false},
    {30, 180.158173, true, 181.158173, false},
    {31, 182.508636, true, 183.508636, false},
    {32, 183.508636, true, 184.508636, false},
    {33, 185.959076, true, 186.959076, false},
    {34, 186.959076, true, 187.959076, false},
    {35, 189.276321, true, 190.276321, false},
    {36, 190.276321, true, 191.276321, false},
    {37, 192.643341, true, 193.643341, false},
    {38, 193.643341, true, 194.643341, false},
    {39, 195.956573, true, 196.956573, false},
    {40, 196.956573, true, 197.956573, false},
    {41, 17.85, false, 92.35, false},
    {42, 212.95845, true, NEVER, false},
    {43, 237.119583, false, NEVER, false},
};

CueSet cues_in_score(float show_time)
{
    const double t = show_time;
    CueSet set;
    for (const Window& w : score) {
        const bool after_start = w.from_included ? t >= w.from : t > w.from;
        const bool before_end = w.to_included ? t <= w.to : t < w.to;
        if (after_start && before_end) {
            set.set(static_cast<size_t>(w.cue));
        }
    }
    return set;
}

// Greets: the first second of logo k fades in from S, the second fades out from S + 1.
const double greets_start[10] = {165.656342, 168.990097, 172.373886, 175.774368, 179.158173,
                                 182.508636, 185.959076, 189.276321, 192.643341, 195.956573};
const double greets_peak[10] = {166.656342, 169.990097, 173.373886, 176.774368, 180.158173,
                                183.508636, 186.959076, 190.276321, 193.643341, 196.956573};

GLuint gl_name(const Texture& texture)
{
    return texture.gl_name_plus_one - 1;
}

// Values that no cue writes, so that a changed value shows which cue ran in the frame.
constexpr float AUTHOR_MARK = 0.5f;
constexpr float EVENT_MARK = 0.75f;
constexpr float ZEZIV_MARK = 0.625f;
constexpr float CURRENT_ALPHA_MARK = 0.3f;

void set_marks()
{
    for (int i = 0; i < 4; i++) {
        timeline_state.light_ambient_ramp[i] = 0.0f;
        timeline_state.light_diffuse_ramp[i] = 0.0f;
    }
    chain_pulse = 99.0f;
    field_of_view = 60.0f;
    scroll_plane_offset = 0.0f;
    emitter_phase = 0.0f;
    tube_scroll = 0.0f;
    cube_field_phase = -1.0f;
    timeline_state.author_logo_fade = AUTHOR_MARK;
    timeline_state.event_logo_fade = EVENT_MARK;
    timeline_state.zeziv_fade = ZEZIV_MARK;
    timeline_state.flash_level = -1.0f;
    timeline_state.greets_level = -1.0f;

    const GLfloat fog_mark[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    glFogfv(GL_FOG_COLOR, fog_mark);
    glFogf(GL_FOG_START, 77.0f);
    glFogf(GL_FOG_END, 88.0f);
    glDisable(GL_FOG);
    glEnable(GL_LIGHTING);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glColor4f(CURRENT_ALPHA_MARK, CURRENT_ALPHA_MARK, CURRENT_ALPHA_MARK, CURRENT_ALPHA_MARK);
    glBlendFunc(GL_ONE, GL_ZERO);
    // A one-texel alpha image in the blur's texture: a copy replaces it with its own format.
    const GLubyte texel = 0;
    glBindTexture(GL_TEXTURE_2D, render_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, &texel);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// What a frame left behind, read after draw_frame returned.
struct FrameState {
    std::array<float, 4> clear;
    std::array<float, 4> fog_colour;
    std::array<float, 4> colour;
    float fog_start, fog_end;
    bool fog, lighting;
    GLint blend_src, blend_dst;
    GLuint bound;
    GLint render_format;
};

FrameState read_frame_state()
{
    FrameState s{};
    s.clear = read_floats4(GL_COLOR_CLEAR_VALUE);
    s.fog_colour = read_floats4(GL_FOG_COLOR);
    s.colour = read_floats4(GL_CURRENT_COLOR);
    glGetFloatv(GL_FOG_START, &s.fog_start);
    glGetFloatv(GL_FOG_END, &s.fog_end);
    s.fog = glIsEnabled(GL_FOG);
    s.lighting = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_BLEND_SRC, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST, &s.blend_dst);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    s.bound = static_cast<GLuint>(bound);
    glBindTexture(GL_TEXTURE_2D, render_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &s.render_format);
    glBindTexture(GL_TEXTURE_2D, s.bound);
    return s;
}

// Which cues ran, as far as the state they leave tells. Cue 1 is never told apart (the
// terrain drawn after it clears and resets the same way), cue 43 ends the process, and
// cue 6 is told by the filter it binds only where no later cue binds another picture.
struct Observed {
    CueSet ran;
    CueSet told;
    int filter = -1;  // element of filter_textures left bound, -1 for none
    bool logo_blend = false;  // cue 8 or cue 9 ran
};

Observed observe(float show_time, const FrameState& s)
{
    const double t = show_time;
    const std::array<float, 4> bluegrey = {0.3f, 0.3f, 0.4f, 0.5f};
    const std::array<float, 4> black = {0.0f, 0.0f, 0.0f, 0.5f};
    const std::array<float, 4> clear_mark = {0.1f, 0.2f, 0.3f, 0.4f};
    const bool logo_blend = s.blend_src == GL_ONE && s.blend_dst == GL_ONE;
    Observed o;
    auto tell = [&o](int cue, bool ran) {
        o.told.set(static_cast<size_t>(cue));
        o.ran.set(static_cast<size_t>(cue), ran);
    };
    tell(2, timeline_state.light_ambient_ramp[0] > 0.0f);
    tell(3, chain_pulse != 99.0f);
    tell(4, field_of_view == 135.0f);
    tell(5, s.clear == bluegrey);
    tell(7, scroll_plane_offset != 0.0f);
    // The two logo cues both leave (GL_ONE, GL_ONE); the tube's white hides any other
    // difference, so each is told apart only once its fade has begun.
    o.logo_blend = logo_blend;
    if (!logo_blend) {
        tell(8, false);
        tell(9, false);
    }
    if (timeline_state.author_logo_fade != AUTHOR_MARK) {
        tell(8, true);
    }
    if (timeline_state.event_logo_fade != EVENT_MARK) {
        tell(9, true);
    }
    tell(10, timeline_state.zeziv_fade != ZEZIV_MARK || s.colour[3] == ZEZIV_MARK);
    tell(11, field_of_view == 45.0f);
    tell(12, s.fog_colour == (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    tell(13, s.clear == black && s.fog);
    tell(14, timeline_state.flash_level != -1.0f);
    tell(15, s.clear == black && !s.fog);
    tell(16, s.bound == gl_name(picture_textures[9]));
    tell(17, !s.lighting && !s.fog && s.clear == clear_mark);
    tell(18, emitter_phase != 0.0f);
    tell(19, s.fog && s.clear == clear_mark);
    tell(20, s.render_format == GL_RGB && scroll_plane_offset == 0.0f);
    for (int k = 0; k < 10; k++) {
        const bool logo = timeline_state.greets_level != -1.0f && s.bound == gl_name(greets_textures[k]);
        float in = static_cast<float>(t - greets_start[k]);
        in = in > 1.0f ? 1.0f : in;
        float out = static_cast<float>(1.0 - (t - greets_peak[k]));
        out = out < 0.0f ? 0.0f : out;
        tell(21 + 2 * k, logo && timeline_state.greets_level == in);
        tell(22 + 2 * k, logo && timeline_state.greets_level == out);
    }
    tell(41, s.fog_start == 20.0f && s.fog_end == 30.0f);
    tell(42, s.bound == gl_name(picture_textures[12]));
    for (int e = 0; e < FILTER_TEXTURE_COUNT; e++) {
        if (s.bound == gl_name(filter_textures[e])) {
            o.filter = e;
        }
    }
    return o;
}

class Timeline : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        static bool show_ready = false;
        if (!show_ready) {
            enter_new_show_folder();
            device_context = test_gl_window();
            init_demo();
            show_ready = true;
        }
    }

    // One frame at the given time, with the marks set first; fails on a GL error.
    Observed play_frame_at(float show_time)
    {
        set_marks();
        demo_time = show_time;
        EXPECT_TRUE(draw_frame()) << "t = " << show_time;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "t = " << show_time;
        return observe(show_time, read_frame_state());
    }

    void expect_cues(float show_time, const CueSet& expected)
    {
        const Observed o = play_frame_at(show_time);
        EXPECT_EQ(cue_list(o.ran & o.told), cue_list(expected & o.told))
            << "t = " << std::to_string(show_time);
        EXPECT_EQ(o.logo_blend, expected.test(8) || expected.test(9))
            << "logo cues at t = " << std::to_string(show_time);
        const CueSet later_binders = cues({7, 8, 9, 10, 41});
        if (!expected.test(6)) {
            EXPECT_EQ(o.filter, -1) << "cue 6 ran at t = " << std::to_string(show_time);
        } else if ((expected & later_binders).none()) {
            EXPECT_EQ(o.filter, show_time < 91.35 ? 0 : 1) << "t = " << std::to_string(show_time);
        }
    }
};

struct Instant {
    float t;
    std::initializer_list<int> cues;
};

// The moments the show's description singles out, with the cues each one runs.
const Instant singled_out[] = {
    {0.0f, {1, 2, 6}},
    {17.849998474121094f, {2, 6}},
    {17.850000381469727f, {2, 3, 6, 41}},
    {55.0f, {2, 3, 6, 7, 41}},
    {65.0f, {2, 3, 6, 8, 41}},
    {72.0f, {2, 3, 6, 9, 41}},
    {91.3499984741211f, {2, 3, 6, 41}},
    {91.35000610351562f, {3, 4, 5, 6, 41}},
    {100.0f, {5, 6, 10}},
    {103.9f, {5, 6, 10}},
    {116.70f, {5, 6, 14}},
    {116.75f, {5, 6}},
    {118.0f, {5, 6, 12, 14}},
    {118.2f, {5, 6, 12, 14}},
    {118.4f, {11, 13, 14}},
    {118.995f, {11, 13}},
    {125.0f, {13}},
    {125.1f, {13}},
    {145.36000061035156f, {15, 16}},
    {150.0f, {16}},
    {152.5f, {17, 18}},
    {155.0f, {18}},
    {159.0f, {19, 20}},
    {160.0f, {20}},
    {166.0f, {20, 21}},
    {167.0f, {20, 22}},
    {167.7f, {20}},
    {179.5f, {20, 29}},
    {180.5f, {20, 30}},
    {200.0f, {20}},
    {212.9584503173828f, {42}},
    {237.1f, {42}},
    {237.11956787109375f, {42}},
};

}  // namespace

TEST_F(Timeline, SingledOutMomentsRunTheirCues)
{
    for (const Instant& instant : singled_out) {
        const CueSet expected = cues(instant.cues);
        // The score table of this test must agree with the moments, or the next test is moot.
        EXPECT_EQ(cue_list(cues_in_score(instant.t)), cue_list(expected)) << "t = " << instant.t;
        expect_cues(instant.t, expected);
    }
}

TEST_F(Timeline, EveryBoundIsKeptOnItsSideAsAFloatClockSeesIt)
{
    std::vector<float> instants;
    for (const Window& w : score) {
        for (double bound : {w.from, w.to}) {
            if (std::isfinite(bound)) {
                instants.push_back(float_below(bound));
                instants.push_back(float_above(bound));
            }
        }
    }
    for (float t : instants) {
        const CueSet expected = cues_in_score(t);
        if (!expected.test(43)) {
            expect_cues(t, expected);
        }
    }
}

TEST_F(Timeline, LightRampsRiseOneStepPerFrame)
{
    for (int i = 0; i < 4; i++) {
        timeline_state.light_ambient_ramp[i] = 0.0f;
        timeline_state.light_diffuse_ramp[i] = 0.0f;
    }
    struct Checkpoint {
        float t;
        int frames;
        float ambient, diffuse;
    };
    // The diffuse colour is full after 572 frames, the ambient one after 1150; after 91.35 s
    // they stay where they are.
    const Checkpoint checkpoints[] = {
        {1.0f, 1, 0.00087f, 0.00175f},
        {1.0f, 99, 0.087f, 0.175f},
        {30.0f, 500, 0.522f, 1.0f},
        {91.35000610351562f, 10, 0.522f, 1.0f},
        {40.0f, 600, 1.0f, 1.0f},
    };
    for (const Checkpoint& c : checkpoints) {
        demo_time = c.t;
        for (int n = 0; n < c.frames; n++) {
            draw_frame();
        }
        std::array<float, 4> ambient{}, diffuse{};
        glGetLightfv(GL_LIGHT1, GL_AMBIENT, ambient.data());
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse.data());
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(timeline_state.light_ambient_ramp[i], c.ambient, 2e-5) << "t = " << c.t;
            EXPECT_NEAR(timeline_state.light_diffuse_ramp[i], c.diffuse, 2e-5) << "t = " << c.t;
            EXPECT_LE(timeline_state.light_diffuse_ramp[i], 1.0f);
            EXPECT_LE(timeline_state.light_ambient_ramp[i], 1.0f);
        }
        EXPECT_EQ(timeline_state.light_ambient_ramp[3], 1.0f);
        EXPECT_EQ(timeline_state.light_diffuse_ramp[3], 1.0f);
        EXPECT_EQ(ambient[0], timeline_state.light_ambient_ramp[0]);
        EXPECT_EQ(diffuse[0], timeline_state.light_diffuse_ramp[0]);
    }
}

TEST_F(Timeline, FadeFlashAndGreetsLevels)
{
    struct Level {
        float t;
        float* level;
        float before;  // value left by earlier frames
        float want;
    };
    const Level levels[] = {
        {70.0f, &timeline_state.author_logo_fade, 1.0f, 0.78f},
        {70.6f, &timeline_state.author_logo_fade, 0.78f, 0.18f},
        {71.0f, &timeline_state.author_logo_fade, 0.5f, 0.0f},
        {77.0f, &timeline_state.event_logo_fade, 1.0f, 0.56f},
        {103.0f, &timeline_state.zeziv_fade, 1.0f, 0.8f},
        {116.70f, &timeline_state.flash_level, 0.0f, 0.0198f},
        {118.39f, &timeline_state.flash_level, 0.0f, 1.0f},
        {118.99f, &timeline_state.flash_level, 0.0f, 1.348f},
        {166.0f, &timeline_state.greets_level, 0.0f, 0.343658f},
        {167.0f, &timeline_state.greets_level, 0.0f, 0.656342f},
        {179.5f, &timeline_state.greets_level, 0.0f, 0.341827f},
        {180.5f, &timeline_state.greets_level, 0.0f, 0.658173f},
    };
    for (const Level& l : levels) {
        *l.level = l.before;
        demo_time = l.t;
        draw_frame();
        EXPECT_NEAR(*l.level, l.want, 2e-5) << "t = " << l.t;
    }
}

// A fullscreen toggle re-runs the set-up: the author logo's level is back at 1 and is worked
// out again from the clock in the next frame; fog set by the black-fog cue is lost after
// the cut, since that cue does not run again.
TEST_F(Timeline, ToggleResetsFadesAndTheStartUpFog)
{
    demo_time = 70.8f;
    timeline_state.author_logo_fade = 0.0f;
    draw_frame();
    init_demo();
    EXPECT_EQ(timeline_state.author_logo_fade, 1.0f);
    draw_frame();
    EXPECT_EQ(timeline_state.author_logo_fade, 0.0f);

    using F4 = std::array<float, 4>;
    demo_time = 118.1f;
    draw_frame();
    demo_time = 130.0f;
    draw_frame();
    EXPECT_EQ(read_floats4(GL_FOG_COLOR), (F4{0.0f, 0.0f, 0.0f, 1.0f}));
    init_demo();
    demo_time = 130.1f;
    draw_frame();
    EXPECT_EQ(read_floats4(GL_FOG_COLOR), (F4{0.3f, 0.3f, 0.4f, 1.0f}));
    GLfloat range[2] = {};
    glGetFloatv(GL_FOG_START, &range[0]);
    glGetFloatv(GL_FOG_END, &range[1]);
    EXPECT_EQ(range[0], 10.0f);
    EXPECT_EQ(range[1], 35.0f);
}

// Which scene went through the blur shows in the format of the last copy; the particles
// move two steps a frame while they are blurred.
TEST_F(Timeline, BlurredScenesAndTheirCopies)
{
    struct Copy {
        float t;
        GLint format;  // GL_ALPHA: no copy was made
        float emitter_phase;
    };
    const Copy copies[] = {
        {55.0f, GL_RGB, 0.0f},        {125.0f, GL_ALPHA, 0.0f}, {125.1f, GL_INTENSITY, 0.0f},
        {155.0f, GL_LUMINANCE, 0.04f}, {160.0f, GL_RGB, 0.0f},
    };
    for (const Copy& c : copies) {
        play_frame_at(c.t);
        EXPECT_EQ(read_frame_state().render_format, c.format) << "t = " << c.t;
        EXPECT_NEAR(emitter_phase, c.emitter_phase, 1e-6) << "t = " << c.t;
    }
}

namespace {

// Runs in the child of a death test; any fault ends it with a status other than 1.
void fail_child(const char* what, float show_time)
{
    std::fprintf(stderr, "%s at t = %.9g\n", what, static_cast<double>(show_time));
    std::fflush(stderr);
    _exit(3);
}

void check_music_closed_at_exit()
{
    if (music_stream != nullptr || SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "music still open at exit\n");
        _exit(4);
    }
    std::fprintf(stderr, "music closed at exit\n");
}

void play_whole_show_at_ten_frames_per_second()
{
    enter_new_show_folder();
    device_context = test_gl_window();
    init_demo();
    const Texture* arrays[] = {loading_texture, base_textures, picture_textures,
                               filter_textures, greets_textures};
    const int counts[] = {LOADING_TEXTURE_COUNT, BASE_TEXTURE_COUNT, PICTURE_TEXTURE_COUNT,
                          FILTER_TEXTURE_COUNT, GREETS_TEXTURE_COUNT};
    for (int a = 0; a < 5; a++) {
        for (int e = 0; e < counts[a]; e++) {
            if (arrays[a][e].width != 2 || arrays[a][e].height != 2) {
                fail_child("a picture that is not the checker", 0.0f);
            }
        }
    }
    if (music_stream != nullptr) {
        fail_child("music playing without its file", 0.0f);
    }
    std::atexit(check_music_closed_at_exit);
    for (int n = 0;; n++) {
        demo_time = static_cast<float>(n / 10.0);
        if (!draw_frame()) {
            fail_child("draw_frame returned false", demo_time);
        }
        glFinish();
        if (glGetError() != GL_NO_ERROR) {
            fail_child("GL error", demo_time);
        }
        if (static_cast<double>(demo_time) > 237.2) {
            fail_child("the show went on", demo_time);
        }
    }
}

void end_show_with_music_playing()
{
    enter_new_show_folder();
    write_show_music(1.0);
    device_context = test_gl_window();
    init_demo();
    if (music_stream == nullptr) {
        fail_child("music did not start", 0.0f);
    }
    std::atexit(check_music_closed_at_exit);
    demo_time = 237.11956787109375f;
    draw_frame();
    demo_time = 237.1195831298828f;
    draw_frame();
    fail_child("draw_frame returned after the end", demo_time);
}

}  // namespace

// From an empty working folder: checker pictures, no music, every frame free of GL errors,
// and the process ends with status 1 on the first frame after 237.119583 s.
TEST_F(Timeline, WholeShowFromAnEmptyFolderEndsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(play_whole_show_at_ten_frames_per_second(), testing::ExitedWithCode(1),
                "music closed at exit");
}

TEST_F(Timeline, EndOfShowStopsTheMusicAndExitsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_show_with_music_playing(), testing::ExitedWithCode(1), "music closed at exit");
}
