// Fast-forward on real Mesa, with the show's own content: frames run unseen leave every piece
// of per-frame state and carried GL state as drawn frames leave it, so the first frame seen
// after them is the frame of a straight run, byte for byte, at moments in every act and on
// both sides of every bound of the score, whatever the buffers held before it; no frame needs
// the pixels of an earlier one; and rewind_show gives back the state of a fresh start.
#include "tests/support/gl_test.h"
#include "tests/support/show_frame.h"
#include "core/compositing/radial_blur.h"
#include "core/effects/cube_field.h"
#include "core/effects/demo_rand.h"
#include "core/effects/particles.h"
#include "core/effects/quad_chain.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/tube.h"
#include "core/effects/wave_table.h"
#include "core/sequencer/demo.h"
#include "core/sequencer/fast_forward.h"
#include "core/clock.h"
#include "desktop/window.h"
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// --- Every piece of per-frame state ----------------------------------------------------------

// One named piece of state, as bytes.
struct StateItem {
    std::string name;
    std::vector<unsigned char> bytes;
};
using ShowState = std::vector<StateItem>;

void add(ShowState* s, const char* name, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    s->push_back({name, std::vector<unsigned char>(bytes, bytes + size)});
}

// What a frame can change in the program's own memory: the random sequence and every table
// drawn from it, each effect's per-call state, the timeline's ramps, fades and levels, and the
// field of view.
void add_program_state(ShowState* s)
{
    add(s, "demo_rand_state", &demo_rand_state, sizeof demo_rand_state);
    add(s, "terrain_heights", terrain_heights, sizeof terrain_heights);
    add(s, "terrain_scroll", &terrain_scroll, sizeof terrain_scroll);
    add(s, "scroll_plane_heights", scroll_plane_heights, sizeof scroll_plane_heights);
    add(s, "scroll_plane_amplitude", &scroll_plane_amplitude, sizeof scroll_plane_amplitude);
    add(s, "scroll_plane_offset", &scroll_plane_offset, sizeof scroll_plane_offset);
    add(s, "cube_field_phase", &cube_field_phase, sizeof cube_field_phase);
    add(s, "cube_sizes", cube_sizes, sizeof cube_sizes);
    add(s, "wave_heights", wave_heights, sizeof wave_heights);
    add(s, "particles", particles, sizeof particles);
    add(s, "emitter_phase", &emitter_phase, sizeof emitter_phase);
    add(s, "emitter_position", emitter_position, sizeof emitter_position);
    add(s, "chain_length", &chain_length, sizeof chain_length);
    add(s, "chain_pulse", &chain_pulse, sizeof chain_pulse);
    add(s, "tube_kick", &tube_kick, sizeof tube_kick);
    add(s, "tube_tilt", &tube_tilt, sizeof tube_tilt);
    add(s, "tube_roll", &tube_roll, sizeof tube_roll);
    add(s, "tube_scroll", &tube_scroll, sizeof tube_scroll);
    add(s, "timeline_state.light_ambient_ramp", timeline_state.light_ambient_ramp, sizeof timeline_state.light_ambient_ramp);
    add(s, "timeline_state.light_diffuse_ramp", timeline_state.light_diffuse_ramp, sizeof timeline_state.light_diffuse_ramp);
    add(s, "timeline_state.zeziv_fade", &timeline_state.zeziv_fade, sizeof timeline_state.zeziv_fade);
    add(s, "timeline_state.event_logo_fade", &timeline_state.event_logo_fade, sizeof timeline_state.event_logo_fade);
    add(s, "timeline_state.author_logo_fade", &timeline_state.author_logo_fade, sizeof timeline_state.author_logo_fade);
    add(s, "timeline_state.flash_level", &timeline_state.flash_level, sizeof timeline_state.flash_level);
    add(s, "timeline_state.greets_level", &timeline_state.greets_level, sizeof timeline_state.greets_level);
    add(s, "field_of_view", &field_of_view, sizeof field_of_view);
}

const struct {
    const char* name;
    GLenum cap;
} ENABLES[] = {
    {"GL_BLEND", GL_BLEND},           {"GL_DEPTH_TEST", GL_DEPTH_TEST},
    {"GL_FOG", GL_FOG},               {"GL_LIGHTING", GL_LIGHTING},
    {"GL_LIGHT0", GL_LIGHT0},         {"GL_LIGHT1", GL_LIGHT1},
    {"GL_TEXTURE_2D", GL_TEXTURE_2D}, {"GL_TEXTURE_GEN_S", GL_TEXTURE_GEN_S},
    {"GL_TEXTURE_GEN_T", GL_TEXTURE_GEN_T}, {"GL_SCISSOR_TEST", GL_SCISSOR_TEST},
    {"GL_CULL_FACE", GL_CULL_FACE},   {"GL_COLOR_MATERIAL", GL_COLOR_MATERIAL},
    {"GL_NORMALIZE", GL_NORMALIZE},   {"GL_ALPHA_TEST", GL_ALPHA_TEST},
};

// Values read with glGetFloatv (count of them).
const struct {
    const char* name;
    GLenum pname;
    int count;
} FLOATS[] = {
    {"GL_COLOR_CLEAR_VALUE", GL_COLOR_CLEAR_VALUE, 4},
    {"GL_DEPTH_CLEAR_VALUE", GL_DEPTH_CLEAR_VALUE, 1},
    {"GL_CURRENT_COLOR", GL_CURRENT_COLOR, 4},
    {"GL_CURRENT_NORMAL", GL_CURRENT_NORMAL, 3},
    {"GL_CURRENT_TEXTURE_COORDS", GL_CURRENT_TEXTURE_COORDS, 4},
    {"GL_FOG_COLOR", GL_FOG_COLOR, 4},
    {"GL_FOG_START", GL_FOG_START, 1},
    {"GL_FOG_END", GL_FOG_END, 1},
    {"GL_FOG_DENSITY", GL_FOG_DENSITY, 1},
    {"GL_POINT_SIZE", GL_POINT_SIZE, 1},
    {"GL_MODELVIEW_MATRIX", GL_MODELVIEW_MATRIX, 16},
    {"GL_PROJECTION_MATRIX", GL_PROJECTION_MATRIX, 16},
    {"GL_LIGHT_MODEL_AMBIENT", GL_LIGHT_MODEL_AMBIENT, 4},
};

// Values read with glGetIntegerv (count of them).
const struct {
    const char* name;
    GLenum pname;
    int count;
} INTEGERS[] = {
    {"GL_BLEND_SRC", GL_BLEND_SRC, 1},
    {"GL_BLEND_DST", GL_BLEND_DST, 1},
    {"GL_DEPTH_FUNC", GL_DEPTH_FUNC, 1},
    {"GL_DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK, 1},
    {"GL_SHADE_MODEL", GL_SHADE_MODEL, 1},
    {"GL_FOG_MODE", GL_FOG_MODE, 1},
    {"GL_FOG_HINT", GL_FOG_HINT, 1},
    {"GL_PERSPECTIVE_CORRECTION_HINT", GL_PERSPECTIVE_CORRECTION_HINT, 1},
    {"GL_MATRIX_MODE", GL_MATRIX_MODE, 1},
    {"GL_MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH, 1},
    {"GL_PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH, 1},
    {"GL_VIEWPORT", GL_VIEWPORT, 4},
    {"GL_SCISSOR_BOX", GL_SCISSOR_BOX, 4},
    {"GL_TEXTURE_BINDING_2D", GL_TEXTURE_BINDING_2D, 1},
    {"GL_UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT, 1},
    {"GL_COLOR_WRITEMASK", GL_COLOR_WRITEMASK, 4},
};

// The GL state a frame can leave for the next one, read back from the driver.
void add_gl_state(ShowState* s)
{
    for (const auto& e : ENABLES) {
        const GLboolean on = glIsEnabled(e.cap);
        add(s, e.name, &on, sizeof on);
    }
    for (const auto& f : FLOATS) {
        GLfloat v[16] = {};
        glGetFloatv(f.pname, v);
        add(s, f.name, v, sizeof(GLfloat) * f.count);
    }
    for (const auto& i : INTEGERS) {
        GLint v[4] = {};
        glGetIntegerv(i.pname, v);
        add(s, i.name, v, sizeof(GLint) * i.count);
    }
    const struct {
        const char* name;
        GLenum pname;
    } light[] = {{"GL_LIGHT1 ambient", GL_AMBIENT}, {"GL_LIGHT1 diffuse", GL_DIFFUSE},
                 {"GL_LIGHT1 specular", GL_SPECULAR}, {"GL_LIGHT1 position", GL_POSITION}};
    for (const auto& l : light) {
        GLfloat v[4] = {};
        glGetLightfv(GL_LIGHT1, l.pname, v);
        add(s, l.name, v, sizeof v);
    }
    for (GLenum coordinate : {GL_S, GL_T}) {
        GLint mode = 0;
        glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, &mode);
        add(s, coordinate == GL_S ? "texture generation mode s" : "texture generation mode t", &mode, sizeof mode);
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, render_texture);
    GLint level[3] = {};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &level[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level[2]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    add(s, "render texture format and size", level, sizeof level);
}

ShowState read_state()
{
    ShowState s;
    add_program_state(&s);
    add_gl_state(&s);
    return s;
}

// The names of the items that differ, or "" when none does.
std::string differing(const ShowState& a, const ShowState& b)
{
    std::string names;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].bytes != b[i].bytes) {
            names += (names.empty() ? "" : ", ") + a[i].name;
        }
    }
    return names;
}

// --- Frames -------------------------------------------------------------------------------

// Pixels that no frame of the show leaves, in both buffers and in the blur's texture, whose
// internal format (carried state) stays: a frame that used any of them would show it.
void poison_pixels()
{
    GLfloat clear_colour[4];
    GLfloat clear_depth = 1.0f;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    glClearDepth(clear_depth);
    static unsigned char junk[RENDER_TEXTURE_SIZE * RENDER_TEXTURE_SIZE * 4];
    std::memset(junk, 0xC3, sizeof junk);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, render_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE, GL_RGBA,
                    GL_UNSIGNED_BYTE, junk);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// --- The moments ------------------------------------------------------------------------------

constexpr double GRID_FPS = 5.0;  // the step of the runs compared; any step would do

// Moments in every act, each a frame of the grid.
constexpr double ACT_MOMENTS[] = {
    10.0,   // landscape under the filter
    30.0,   // quad chain and tube
    55.0,   // scroll plane through the blur
    62.0,   // the tube swinging after its kick
    67.0,   // author logo, with the chain's pulse
    74.0,   // event logo
    95.0,   // wide fogged view
    100.0,  // zeziv picture
    108.0,  // fog pulled in
    130.0,  // cube lattice twice, blurred
    149.0,  // full picture
    155.0,  // particles through the blur
    166.4,  // first greets logo over the wave grids
    205.0,  // wave grids
    225.0,  // credits and spiral
    237.0,  // the last second
};

// Every bound of the score and the one inside cue 13 (the blurred second lattice), seconds.
// A frame just below and just above each is seen in the runs compared.
constexpr double BOUNDS[] = {
    5.7, 17.85, 50.765507, 63.27, 64.27, 71.05, 77.83, 91.35, 92.35, 98.14, 104.07,
    116.68, 116.73, 116.82, 116.87, 117.01, 117.06, 117.20, 117.25, 117.39, 117.44, 117.55,
    117.60, 117.75, 117.80, 117.94, 118.0, 118.32, 118.99, 121.7, 125.07, 145.36, 146.36,
    152.13, 153.13, 158.85, 159.85, 165.656342, 166.656342, 167.656342, 168.990097,
    169.990097, 170.990097, 172.373886, 173.373886, 174.373886, 175.774368, 176.774368,
    177.774368, 179.158173, 180.158173, 181.158173, 182.508636, 183.508636, 184.508636,
    185.959076, 186.959076, 187.959076, 189.276321, 190.276321, 191.276321, 192.643341,
    193.643341, 194.643341, 195.956573, 196.956573, 197.956573, 212.95845,
};

float float_below(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) >= bound) {
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    }
    return f;
}

float float_above(double bound)
{
    float f = static_cast<float>(bound);
    while (static_cast<double>(f) <= bound) {
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    }
    return f;
}

struct Frame {
    float t;
    bool moment;  // seen in every run, and compared
    bool act;     // one of ACT_MOMENTS
};

// The frames of the runs: the grid from 0 to the show's end, with the frames beside each bound
// put in their places; the moments are the act moments and those beside the bounds.
std::vector<Frame> schedule()
{
    std::vector<Frame> frames;
    for (int n = 0; n / GRID_FPS <= 237.1; ++n) {
        const float t = static_cast<float>(n / GRID_FPS);
        const bool act = std::find(std::begin(ACT_MOMENTS), std::end(ACT_MOMENTS), n / GRID_FPS) != std::end(ACT_MOMENTS);
        frames.push_back({t, act, act});
    }
    for (double bound : BOUNDS) {
        frames.push_back({float_below(bound), true, false});
        frames.push_back({float_above(bound), true, false});
    }
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.t < b.t; });
    return frames;
}

struct Seen {
    float t;
    bool act;
    uint64_t frame;
    ShowState state;
};

// Runs the schedule from a rewound show: every frame drawn, or only the moments drawn and the
// rest run unseen (`method`, skimmed or whole), with the pixels poisoned before each moment.
std::vector<Seen> run_schedule(const std::vector<Frame>& frames, bool all_seen, UnseenMethod method, bool skim)
{
    std::vector<Seen> seen;
    rewind_show();
    unseen_method = method;
    bool unseen = false;
    for (const Frame& f : frames) {
        demo_time = f.t;
        if (!all_seen && !f.moment && !unseen) {
            begin_unseen_frames();
            skim_unseen_frames(skim);
            unseen = true;
        }
        if (!all_seen && f.moment && unseen) {
            end_unseen_frames();
            unseen = false;
            poison_pixels();
        }
        draw_frame();
        if (f.moment) {
            seen.push_back({f.t, f.act, hash_of(read_show_frame()), read_state()});
        }
    }
    if (unseen) {
        end_unseen_frames();
    }
    unseen_method = UnseenMethod::best;
    return seen;
}

const std::vector<Frame>& the_schedule()
{
    static const std::vector<Frame> frames = schedule();
    return frames;
}

// The reference: every frame of the schedule drawn, from a rewound show. It is this process's
// first pass through the show (the tests that run the show otherwise come after the tests that
// use it): the driver keeps a history of the matrices that a later pass must not see, and a
// reference drawn after the cube lattice had scaled them would hide it (see rewind.cpp).
const std::vector<Seen>& straight_run()
{
    static const std::vector<Seen> seen = run_schedule(the_schedule(), true, UnseenMethod::best, false);
    return seen;
}

// The state of a fresh start, read once the start-up is over, before any frame.
ShowState fresh_state;
Pixels fresh_first_frame;

class FastForward : public GlTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(chdir(SHOW_FOLDER), 0) << SHOW_FOLDER;
        device_context = test_gl_window();
        ASSERT_EQ(demo_rand_state, 1u) << "the start-up must be this process's first";
        init_demo();
        fresh_state = read_state();
        demo_time = 0.0f;
        draw_frame();
        fresh_first_frame = read_show_frame();
    }
};

}  // namespace

// The straight run draws every frame; the others run all but the moments unseen, by each
// method, skimmed (as seeks run them) and whole, with junk in the buffers and the blur's
// texture before every moment. Each moment's frame and state must be the straight run's, which
// also shows that no frame of the show, on either side of any bound, needs pixels left by an
// earlier one, and that skimming leaves nothing out that a frame after it uses.
TEST_F(FastForward, MomentsSeenAfterUnseenFramesAreThoseOfAStraightRun)
{
    const std::vector<Frame>& frames = the_schedule();
    const std::vector<Seen>& straight = straight_run();
    const struct {
        UnseenMethod method;
        bool skim;
    } runs[] = {
        {UnseenMethod::conditional_render, true},
        {UnseenMethod::empty_scissor, true},
        {UnseenMethod::conditional_render, false},
        {UnseenMethod::empty_scissor, false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << (run.method == UnseenMethod::conditional_render ? "conditional rendering" : "empty scissor")
                                        << (run.skim ? ", skimmed" : ", whole"));
        const std::vector<Seen> skipping = run_schedule(frames, false, run.method, run.skim);
        ASSERT_EQ(skipping.size(), straight.size());
        int frames_differing = 0;
        for (size_t i = 0; i < straight.size(); ++i) {
            const std::string state = differing(skipping[i].state, straight[i].state);
            EXPECT_EQ(state, "") << "state at t = " << straight[i].t;
            if (skipping[i].frame != straight[i].frame) {
                ++frames_differing;
                ADD_FAILURE() << "the frame at t = " << straight[i].t << " differs";
            }
        }
        EXPECT_EQ(frames_differing, 0) << "of " << straight.size() << " moments";
    }
}

// From the fresh state, a fast-forward to each act moment (every frame of the schedule before
// it unseen and skimmed, as a seek runs them) and the moment itself: the frame and the state
// of the straight run.
TEST_F(FastForward, FastForwardFromTheStartLandsOnTheStraightRunsFrame)
{
    const std::vector<Frame>& frames = the_schedule();
    const std::vector<Seen>& straight = straight_run();
    for (const Seen& moment : straight) {
        if (!moment.act) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "t = " << moment.t);
        rewind_show();
        begin_unseen_frames();
        skim_unseen_frames(true);
        for (size_t i = 0; frames[i].t < moment.t; ++i) {
            demo_time = frames[i].t;
            draw_frame();
        }
        end_unseen_frames();
        demo_time = moment.t;
        draw_frame();
        EXPECT_EQ(hash_of(read_show_frame()), moment.frame);
        EXPECT_EQ(differing(read_state(), moment.state), "");
    }
}

// Not a single state item of the table is left out by rewind_show: after frames in every act
// (skimmed, as a seek back follows them), the state is that of the fresh start again, and so
// is the first frame drawn from it.
TEST_F(FastForward, RewindGivesTheStateOfAFreshStart)
{
    const double moments[] = {30.0, 95.0, 130.0, 156.0, 200.0, 237.1};
    for (double moment : moments) {
        SCOPED_TRACE(testing::Message() << "after " << moment << " s");
        rewind_show();
        begin_unseen_frames();
        skim_unseen_frames(true);
        for (int n = 0; n / GRID_FPS < moment; ++n) {
            demo_time = static_cast<float>(n / GRID_FPS);
            draw_frame();
        }
        end_unseen_frames();
        demo_time = static_cast<float>(moment);
        draw_frame();
        EXPECT_NE(differing(read_state(), fresh_state), "");
        rewind_show();
        EXPECT_EQ(differing(read_state(), fresh_state), "");
    }
    demo_time = 0.0f;
    draw_frame();
    EXPECT_TRUE(read_show_frame() == fresh_first_frame) << "the first frame after a rewind differs";
}
