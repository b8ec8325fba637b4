// Wave table and wave grids: the table's share of the random sequence (edges kept), the
// matrix the grids leave, the three sheets GL receives with their relief, and the flat
// sheet's strict time bound.
#include "core/effects/cube_field.h"
#include "core/effects/demo_rand.h"
#include "core/effects/scroll_plane.h"
#include "core/effects/terrain.h"
#include "core/effects/wave_grids.h"
#include "core/effects/wave_table.h"
#include "core/clock.h"
#include "core/textures/texture.h"
#include "tests/support/feedback_capture.h"
#include "tests/support/gl_test.h"

#include <cmath>
#include <cstdint>

namespace {

class WaveGrids : public GlTest {};

// The matrix built before the sheets, which the grids leave behind.
Mat4 expected_grids_view(float time)
{
    // Sine and cosine are taken in double and then rounded to float before GL receives them, so
    // the expected matrix is built from those rounded values.
    const double t = time;
    const float sin_t = static_cast<float>(std::sin(t));
    const float cos_t = static_cast<float>(std::cos(t));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.5f, 2.0f * sin_t - 10.0f);
    glRotatef(45.0f * cos_t, 0.0f, 1.0f, 0.0f);
    glRotatef(45.0f * sin_t, 0.0f, 0.0f, 1.0f);
    glRotatef(45.0f * time, 0.0f, 0.0f, 1.0f);
    // Reading back overwrites the current modelview, so the caller reads the drawn matrix before
    // calling this.
    return to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
}

Mat4 rotation_z(double degrees)
{
    const double r = degrees * M_PI / 180.0;
    // The matrix is column-major, as GL stores it: the first column is (cos, sin), a
    // counterclockwise turn about z, so 90 degrees maps x onto y.
    Mat4 m{std::cos(r), std::sin(r), 0, 0, -std::sin(r), std::cos(r), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return m;
}

}  // namespace

TEST(WaveTable, TakesValues657To976WithItsEdgesKept)
{
    const std::vector<int> seq = rand_sequence(1296);
    // The seed is reset after rand_sequence. The three earlier effects draw first, so the table's
    // values begin at index 656.
    demo_rand_state = 1;
    init_terrain();
    init_scroll_plane();
    init_cube_field();
    // A second run continues the sequence, as after a fullscreen toggle.
    for (int run = 0; run < 2; ++run) {
        init_wave_table();
        for (int row = 0; row < WAVE_TABLE_ROWS; ++row) {
            for (int column = 0; column < WAVE_TABLE_COLUMNS; ++column) {
                // Each run takes 320 values, 16 per row: run 1, row 0, column 0 reads index 976,
                // just past run 0's last at 975.
                const int drawn = seq[static_cast<size_t>(656 + run * 320 + row * 16 + column)];
                // drawn % 11 - 5 gives heights from -5 to 5 for non-negative draws.
                ASSERT_EQ(wave_heights[row][column], static_cast<float>(drawn % 11 - 5))
                    << "run " << run << " row " << row << " column " << column;
            }
        }
    }
    // After 656 values, two runs of 320 make 1296 draws. Matching the state after exactly 1296
    // steps shows that nothing else drew.
    uint32_t state = 1;
    for (int n = 0; n < 1296; ++n) {
        rand_next(state);
    }
    EXPECT_EQ(demo_rand_state, state);
}

TEST_F(WaveGrids, SendsBothSheetsWithTheirReliefAndTheFlatOneOnlyAfterItsBound)
{
    // A relief with every entry distinct in its row, so a wrong corner shows.
    for (int row = 0; row < WAVE_TABLE_ROWS; ++row) {
        for (int column = 0; column < WAVE_TABLE_COLUMNS; ++column) {
            wave_heights[row][column] = static_cast<float>((row * 7 + column * 3) % 11 - 5);
        }
    }
    set_wide_projection();
    struct Case { float time; bool flat; };
    // The floats just below and just above 69.17 bracket the flat sheet's bound, which must be
    // passed strictly.
    const Case cases[] = {
        {0.0f, false}, {1.5707964f, false}, {float_below(69.17), false}, {float_above(69.17), true},
        {160.0f, true},
    };
    for (const Case& c : cases) {
        demo_time = c.time;
        const auto polygons = capture_feedback(draw_wave_grids, 200000);
        const Mat4 view = to_mat4(read_matrix(GL_MODELVIEW_MATRIX));
        EXPECT_EQ(matrix_mismatch(view, expected_grids_view(c.time), 1e-5), "") << "t " << c.time;
        // Cells i = -10..8 and j = -8..6 give 19 x 15 = 285 quads per sheet, each sent as two
        // triangles.
        ASSERT_EQ(polygons.size(), (c.flat ? 3u : 2u) * 285u * 2u) << "t " << c.time;
        const auto quads = quads_from_triangles(polygons);
        ASSERT_EQ(quads.size(), (c.flat ? 3u : 2u) * 285u) << "t " << c.time;

        // The amplitude is rounded to float, and the half-amplitude sheet halves it in float.
        const double amplitude = static_cast<float>(std::sin(double(c.time)));
        struct Sheet { Mat4 mv; double amplitude; };
        const Sheet sheets[3] = {
            {mat_mul(view, rotation_z(double(25.0f * c.time))), amplitude},
            {view, double(static_cast<float>(amplitude) * 0.5f)},
            {translation(0.0, 0.0, (69.17 - double(c.time)) * 2.0), 0.0},
        };
        const double du = double(0.0526f), dv = double(0.0666f);
        size_t n = 0;
        for (int sheet = 0; sheet < (c.flat ? 3 : 2); ++sheet) {
            const Sheet& sh = sheets[sheet];
            for (int i = -10; i <= 8; ++i) {
                for (int j = -8; j <= 6; ++j) {
                    // a and b index the height table from 0, so the corner lookups reach row 19
                    // and column 15.
                    const int a = i + 10, b = j + 8;
                    const double u = a * du, v = b * dv;
                    const auto z = [&](int row, int column) {
                        return sh.amplitude * wave_heights[row][column];
                    };
                    // Corners go (a,b), (a+1,b), (a+1,b+1), (a,b+1). y falls as j rises, and the
                    // texture coordinates step by du and dv per cell.
                    const std::vector<ObjectVertex> corners = {
                        {double(i), -(j + 1.0), z(a, b), u, v},
                        {i + 1.0, -(j + 1.0), z(a + 1, b), u + du, v},
                        {i + 1.0, -(j + 2.0), z(a + 1, b + 1), u + du, v + dv},
                        {double(i), -(j + 2.0), z(a, b + 1), u, v + dv},
                    };
                    ASSERT_EQ(primitive_mismatch(quads[n++], sh.mv, corners), "")
                        << "t " << c.time << " sheet " << sheet << " cell " << i << ", " << j;
                }
            }
        }
    }

    // Every normal is the sheet's own z axis: the spin about it leaves the two sheets'
    // normals alike.
    demo_time = 2.0f;
    const auto normals = capture_eye_normals(draw_wave_grids, 200000);
    // At t = 2 only two sheets are drawn, with six vertices per quad.
    ASSERT_EQ(normals.size(), 2u * 285u * 6u);
    // Column 2 of the modelview left behind is the z axis that both sheets share, since the spin
    // is about z.
    const auto axis = matrix_axis(read_matrix(GL_MODELVIEW_MATRIX), 2);
    EXPECT_EQ(normals_mismatch(normals, axis, 1e-3), "");
}

TEST_F(WaveGrids, BindsEachSheetsPictureAndLeavesOnlyTexturingOff)
{
    GLuint names[3] = {};
    glGenTextures(3, names);
    for (int k = 0; k < 3; ++k) {
        // Each entry holds the name plus one, as Texture expects, where 0 means none.
        picture_textures[k].gl_name_plus_one = names[k] + 1;
    }
    struct Case { float time; GLuint last; };
    // The last texture bound is picture 1 while two sheets draw, and picture 2 once the flat sheet
    // appears.
    const Case cases[] = {{float_below(69.17), names[1]}, {float_above(69.17), names[2]}};
    for (const Case& c : cases) {
        // These states are set before each draw, so the checks below show that the draw turns off
        // only texturing.
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        demo_time = c.time;
        draw_wave_grids();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), c.last) << "t " << c.time;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }
    for (int k = 0; k < 3; ++k) {
        // Zeroing first makes release skip these names, so the arrays' destructors never delete
        // them after glDeleteTextures.
        picture_textures[k].gl_name_plus_one = 0;
    }
    glDeleteTextures(3, names);
}
