// Debian's GLU source, as the web build compiles it, against the installed libGLU: both
// are called in one program whose GL calls are recorded instead of drawn (this program
// defines the GL entry points libGLU calls, so the dynamic linker binds them here). The
// cylinder's calls and every mipmap level must come out the same, bit for bit.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
// The compiled GLU source exports its functions under a src_ prefix, so they can be linked beside
// the installed libGLU and both can be called in one test.
GLUquadric* src_gluNewQuadric(void);
void src_gluDeleteQuadric(GLUquadric*);
void src_gluQuadricNormals(GLUquadric*, GLenum);
void src_gluQuadricTexture(GLUquadric*, GLboolean);
void src_gluQuadricOrientation(GLUquadric*, GLenum);
void src_gluQuadricDrawStyle(GLUquadric*, GLenum);
void src_gluCylinder(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint);
GLint src_gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
}

namespace {

// One recorded GL call: its name, its numeric arguments widened to double, and, for texture
// images, the pixel bytes. Equality compares all three, so a difference in any argument or any
// byte fails the comparison.
struct GlCall {
    std::string op;
    std::vector<double> args;
    std::vector<unsigned char> bytes;
    bool operator==(const GlCall& o) const
    {
        return op == o.op && args == o.args && bytes == o.bytes;
    }
};

// Shared log that every GL stub below appends to. Both record helpers clear it first, so each
// returned copy holds a single run's calls.
std::vector<GlCall> recorded;
// Pixel-store values set through glPixelStorei, read back by glGetIntegerv. record_mipmaps clears
// it before each run, so one case's settings never carry into the next.
std::map<GLenum, GLint> pixel_store;
// Returned by glGetString; record_mipmaps sets it per run to choose which path GLU takes.
const char* gl_version = "";

// What a desktop Mesa context and WebGL say; GLU takes its proxy-texture path for 1.1 and up.
const char* const VERSION_DESKTOP = "4.5 (Compatibility Profile) Mesa 22.3.6";
const char* const VERSION_WEBGL = "OpenGL ES 2.0 (WebGL 1.0 (OpenGL ES 2.0 Chromium))";

// Bytes per pixel for unsigned-byte data. Any format not listed, such as GL_LUMINANCE or GL_ALPHA,
// counts as one component.
int components_of(GLenum format)
{
    switch (format) {
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

}  // namespace

extern "C" {

// The float arguments widen to double exactly, so comparing args is a bit-for-bit comparison of
// what GLU passed.
void glBegin(GLenum mode) { recorded.push_back({"begin", {static_cast<double>(mode)}, {}}); }
void glEnd(void) { recorded.push_back({"end", {}, {}}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { recorded.push_back({"normal", {x, y, z}, {}}); }
void glTexCoord2f(GLfloat s, GLfloat t) { recorded.push_back({"texcoord", {s, t}, {}}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { recorded.push_back({"vertex", {x, y, z}, {}}); }

void glPixelStorei(GLenum pname, GLint param) { pixel_store[pname] = param; }

// Reports a maximum texture size of 16384, then any stored pixel-store value. Otherwise it falls
// back to GL's defaults: 4 for the alignments and 0 for the other pixel-store values.
void glGetIntegerv(GLenum pname, GLint* params)
{
    if (pname == GL_MAX_TEXTURE_SIZE) {
        *params = 16384;
        return;
    }
    const auto it = pixel_store.find(pname);
    *params = it != pixel_store.end() ? it->second : (pname == GL_UNPACK_ALIGNMENT ||
                                                      pname == GL_PACK_ALIGNMENT ? 4 : 0);
}

const GLubyte* glGetString(GLenum) { return reinterpret_cast<const GLubyte*>(gl_version); }

// Every proxy fits.
void glGetTexLevelParameteriv(GLenum, GLint level, GLenum, GLint* params) { *params = level + 1; }

// 1D and 3D uploads are accepted and dropped; only 2D uploads are recorded.
void glTexImage1D(GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const GLvoid*) {}
void glTexImage3D(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum,
                  const GLvoid*) {}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                  GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    // Proxy uploads only probe whether a size fits. Skipping them keeps the desktop log comparable
    // with the web log, whose path issues none.
    if (target == GL_PROXY_TEXTURE_2D) {
        return;
    }
    GlCall call{"teximage",
                {static_cast<double>(target), static_cast<double>(level),
                 static_cast<double>(internal_format), static_cast<double>(width),
                 static_cast<double>(height), static_cast<double>(border),
                 static_cast<double>(format), static_cast<double>(type)},
                {}};
    // The alignment is read back through the stub, so rows are cut with whatever GLU itself set.
    // For 31 RGB pixels at alignment 4, row_raw is 93 and row is 96. Only the 93 pixel bytes per
    // row are kept, so padding never affects equality.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const size_t row_raw = static_cast<size_t>(width) * components_of(format);
    const size_t row = (row_raw + alignment - 1) / alignment * alignment;
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    // A null pixel pointer records the call with no bytes.
    for (GLsizei y = 0; bytes && y < height; ++y) {
        call.bytes.insert(call.bytes.end(), bytes + y * row, bytes + y * row + row_raw);
    }
    recorded.push_back(call);
}

}  // extern "C"

namespace {

struct CylinderCase {
    double base, top, height;
    int slices, stacks;
    GLenum normals;
    GLboolean texture;
    GLenum orientation;
};

// The show's tube first; then other normals, a cone, stacks and the inside.
const CylinderCase CYLINDER_CASES[] = {
    {1.0, 1.0, 16.0, 16, 1, GLU_SMOOTH, GL_TRUE, GLU_OUTSIDE},
    {0.5, 1.5, 3.0, 7, 3, GLU_FLAT, GL_FALSE, GLU_OUTSIDE},
    {1.0, 0.25, 2.0, 5, 2, GLU_NONE, GL_TRUE, GLU_INSIDE},
};

// The same call sequence is driven for either function set, so any difference in the logs comes
// from the GLU code and not from the test.
template <typename New, typename Normals, typename Texture, typename Orientation,
          typename Style, typename Cylinder, typename Delete>
std::vector<GlCall> record_cylinder(const CylinderCase& c, New make, Normals normals,
                                    Texture texture, Orientation orientation, Style style,
                                    Cylinder cylinder, Delete destroy)
{
    // The quadric is configured before drawing and deleted only after gluCylinder has used it.
    recorded.clear();
    GLUquadric* q = make();
    texture(q, c.texture);
    style(q, GLU_FILL);
    normals(q, c.normals);
    orientation(q, c.orientation);
    cylinder(q, c.base, c.top, c.height, c.slices, c.stacks);
    destroy(q);
    return recorded;
}

TEST(GluSource, CylinderCallsMatchTheInstalledGlu)
{
    for (const CylinderCase& c : CYLINDER_CASES) {
        const auto installed = record_cylinder(c, gluNewQuadric, gluQuadricNormals,
                                               gluQuadricTexture, gluQuadricOrientation,
                                               gluQuadricDrawStyle, gluCylinder, gluDeleteQuadric);
        const auto source = record_cylinder(c, src_gluNewQuadric, src_gluQuadricNormals,
                                            src_gluQuadricTexture, src_gluQuadricOrientation,
                                            src_gluQuadricDrawStyle, src_gluCylinder,
                                            src_gluDeleteQuadric);
        // More than four calls shows that libGLU's calls reached these stubs. Without that check,
        // two empty logs would compare equal.
        ASSERT_GT(installed.size(), 4u) << "slices " << c.slices;
        EXPECT_TRUE(installed == source) << "slices " << c.slices << ": " << installed.size()
                                         << " calls against " << source.size();
    }
}

// components is passed as GLU's internal format, either a count such as 3 or an enum such as
// GL_ALPHA.
struct MipmapCase {
    GLint components;
    int width, height;
    GLenum format;
    int alignment;
};

// The show's pictures (RGB, packed), its checker, an alpha picture, and padded rows.
const MipmapCase MIPMAP_CASES[] = {
    {3, 100, 75, GL_RGB, 1},
    {3, 640, 480, GL_RGB, 1},
    {1, 2, 2, GL_LUMINANCE, 1},
    {GL_ALPHA, 33, 17, GL_ALPHA, 1},
    {3, 31, 7, GL_RGB, 4},
};

// A deterministic pattern that mixes in the row index, so rows differ from one another. The buffer
// is sized with padded rows, e.g. 31x7 RGB at alignment 4 gives 96 times 7, or 672 bytes.
std::vector<unsigned char> test_image(const MipmapCase& c)
{
    const size_t row_raw = static_cast<size_t>(c.width) * components_of(c.format);
    const size_t row = (row_raw + c.alignment - 1) / c.alignment * c.alignment;
    std::vector<unsigned char> image(row * c.height);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<unsigned char>((i * 37 + (i / row) * 11) ^ (i >> 3));
    }
    return image;
}

template <typename Build>
std::vector<GlCall> record_mipmaps(const MipmapCase& c, const char* version, Build build)
{
    // Resetting pixel_store restores the stub defaults before the case's alignment is applied.
    // This matters because GLU may change pixel-store values during a build.
    recorded.clear();
    pixel_store.clear();
    gl_version = version;
    glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
    const auto image = test_image(c);
    // gluBuild2DMipmaps returns 0 on success.
    EXPECT_EQ(build(GL_TEXTURE_2D, c.components, c.width, c.height, c.format, GL_UNSIGNED_BYTE,
                    image.data()),
              0);
    return recorded;
}

TEST(GluSource, MipmapLevelsMatchTheInstalledGluOnDesktopAndWeb)
{
    for (const MipmapCase& c : MIPMAP_CASES) {
        // Three runs per case: installed GLU and source GLU under the desktop version, then source
        // GLU under the WebGL version.
        const auto installed = record_mipmaps(c, VERSION_DESKTOP, gluBuild2DMipmaps);
        const auto source = record_mipmaps(c, VERSION_DESKTOP, src_gluBuild2DMipmaps);
        // The web takes GLU's path without proxy textures; the levels must not change.
        const auto web = record_mipmaps(c, VERSION_WEBGL, src_gluBuild2DMipmaps);
        ASSERT_FALSE(installed.empty()) << c.width << "x" << c.height;
        // Level 0 is resampled to powers of two (WebGL 1 needs them to repeat).
        const double w0 = installed[0].args[3];
        const double h0 = installed[0].args[4];
        EXPECT_EQ(static_cast<int>(w0) & (static_cast<int>(w0) - 1), 0) << c.width;
        EXPECT_EQ(static_cast<int>(h0) & (static_cast<int>(h0) - 1), 0) << c.height;
        EXPECT_TRUE(installed == source) << c.width << "x" << c.height;
        EXPECT_TRUE(installed == web) << c.width << "x" << c.height;
    }
}

}  // namespace
