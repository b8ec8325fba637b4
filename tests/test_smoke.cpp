// The headless GL context the other tests stand on: real Mesa, clears and reads back.
#include "tests/support/gl_test.h"

class HeadlessGl : public GlTest {};

TEST_F(HeadlessGl, ClearsAndReadsBack)
{
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto p = read_pixel(10, 10);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    EXPECT_GE(depth_bits, 16);
}
