// Textures from JPEG files on real Mesa: decoded pictures land in the texture upright and
// unskewed, anything that does not decode cleanly becomes the 2x2 checker with one line on
// stderr, and GL texture names are neither leaked nor touched without a context.
#include "tests/support/gl_test.h"
#include "tests/support/jpeg_fixture.h"
#include "core/textures/texture.h"

#include <GL/glu.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

// The test program is linked with --wrap for these two, so every call the texture code
// makes goes through here to the real Mesa entry points and is counted.
static int gen_texture_calls = 0;
static int delete_texture_calls = 0;
extern "C" {
void __real_glGenTextures(GLsizei n, GLuint* names);
void __real_glDeleteTextures(GLsizei n, const GLuint* names);
void __wrap_glGenTextures(GLsizei n, GLuint* names)
{
    ++gen_texture_calls;
    __real_glGenTextures(n, names);
}
void __wrap_glDeleteTextures(GLsizei n, const GLuint* names)
{
    ++delete_texture_calls;
    __real_glDeleteTextures(n, names);
}
}

namespace {

const Rgb RED = {255, 0, 0};
const Rgb GREEN = {0, 255, 0};
const Rgb BLUE = {0, 0, 255};
const Rgb WHITE = {255, 255, 255};
const Quadrants COLOUR_QUADRANTS = {RED, GREEN, BLUE, WHITE};
const Quadrants GREY_QUADRANTS = {{40, 40, 40}, {100, 100, 100}, {160, 160, 160},
                                  {220, 220, 220}};

struct Level0 {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* texel(int x, int y) const { return &rgba[(y * width + x) * 4u]; }
};

// Level 0 of the bound texture as RGBA, row 0 first (texture coordinate t = 0).
Level0 read_level0(GLenum format = GL_RGBA)
{
    Level0 level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    level.rgba.assign(static_cast<size_t>(level.width) * level.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, level.rgba.data());
    return level;
}

GLint bound_texture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint internal_format()
{
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

// Every texel of level 0 has its quadrant's colour, except a thin band along the two
// middle lines where the JPEG and the rescale to a power of two blend neighbours.
void expect_quadrants(const Level0& level, const Quadrants& q, int tolerance)
{
    ASSERT_GT(level.width, 0);
    ASSERT_GT(level.height, 0);
    int wrong = 0;
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            float u = (x + 0.5f) / level.width;
            float v = (y + 0.5f) / level.height;
            if (std::abs(u - 0.5f) < 3.0f / level.width || std::abs(v - 0.5f) < 3.0f / level.height) {
                continue;
            }
            Rgb want = quadrant_colour(q, v < 0.5f, u < 0.5f);
            const unsigned char* got = level.texel(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - want[c]) > tolerance) {
                    if (++wrong <= 3) {
                        ADD_FAILURE() << "texel " << x << "," << y << " channel " << c << " is "
                                      << int(got[c]) << ", want " << int(want[c]);
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The fallback image: 2x2 one-channel texture, top row black then white.
void expect_checker(const Texture& texture)
{
    EXPECT_EQ(texture.width, 2u);
    EXPECT_EQ(texture.height, 2u);
    ASSERT_NE(texture.gl_name_plus_one, 0u);
    EXPECT_EQ(bound_texture(), static_cast<GLint>(texture.gl_name_plus_one - 1));
    EXPECT_TRUE(internal_format() == 1 || internal_format() == GL_LUMINANCE);
    Level0 level = read_level0();
    ASSERT_EQ(level.width, 2);
    ASSERT_EQ(level.height, 2);
    EXPECT_EQ(level.texel(0, 0)[0], 0);
    EXPECT_EQ(level.texel(1, 0)[0], 255);
    EXPECT_EQ(level.texel(0, 1)[0], 255);
    EXPECT_EQ(level.texel(1, 1)[0], 0);
}

class Textures : public GlTest {};

template <class Case>
std::string case_label(const ::testing::TestParamInfo<Case>& param_info)
{
    return param_info.param.label;
}

struct GoodCase {
    const char* label;
    int width, height, pixel_format, subsampling, flags;
    const Quadrants* quadrants;
};

void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.label;
}

class GoodJpeg : public Textures, public ::testing::WithParamInterface<GoodCase> {};

// Odd widths (33: rows of 99 bytes) would be read skewed with GL's default unpack
// alignment; grey and progressive files are ordinary pictures and load as RGB.
const GoodCase GOOD_CASES[] = {
    {"colour_420", 64, 32, TJPF_RGB, TJSAMP_420, 0, &COLOUR_QUADRANTS},
    {"odd_width", 33, 13, TJPF_RGB, TJSAMP_444, 0, &COLOUR_QUADRANTS},
    {"odd_width_and_height", 21, 13, TJPF_RGB, TJSAMP_444, 0, &COLOUR_QUADRANTS},
    {"grayscale", 24, 12, TJPF_GRAY, TJSAMP_GRAY, 0, &GREY_QUADRANTS},
    {"progressive", 32, 32, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE, &COLOUR_QUADRANTS},
};

TEST_P(GoodJpeg, LoadsUprightWithItsOwnSize)
{
    const GoodCase& c = GetParam();
    std::string path = write_fixture(std::string(c.label) + ".jpg",
                                     quadrant_jpeg(*c.quadrants, c.width, c.height,
                                                   c.pixel_format, c.subsampling, c.flags));
    Texture texture;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(texture.load_jpeg(path.c_str(), false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(texture.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(texture.height, static_cast<uint32_t>(c.height));
    EXPECT_STREQ(texture.file_name, path.c_str());
    EXPECT_EQ(bound_texture(), static_cast<GLint>(texture.gl_name_plus_one - 1));
    EXPECT_TRUE(internal_format() == 3 || internal_format() == GL_RGB) << internal_format();
    expect_quadrants(read_level0(), *c.quadrants, 40);

    GLint min_filter = 0, mag_filter = 0, wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    EXPECT_EQ(min_filter, GL_LINEAR);
    EXPECT_EQ(mag_filter, GL_LINEAR);
    EXPECT_EQ(wrap_s, GL_REPEAT);
    EXPECT_EQ(wrap_t, GL_REPEAT);
    // All mipmap levels down to 1x1 were built.
    GLint last = 0;
    while (last < 16) {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, last + 1, GL_TEXTURE_WIDTH, &w);
        if (w == 0) {
            break;
        }
        ++last;
    }
    GLint last_w = 0, last_h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, last, GL_TEXTURE_WIDTH, &last_w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, last, GL_TEXTURE_HEIGHT, &last_h);
    EXPECT_EQ(last_w, 1);
    EXPECT_EQ(last_h, 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GoodJpeg, ::testing::ValuesIn(GOOD_CASES),
                         case_label<GoodCase>);

// The caller's unpack alignment is used for the upload and then given back.
TEST_F(Textures, UploadKeepsTheCallersUnpackAlignment)
{
    std::string path = write_fixture("align.jpg", quadrant_jpeg(COLOUR_QUADRANTS, 33, 13));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    Texture texture;
    EXPECT_TRUE(texture.load_jpeg(path.c_str(), false));
    expect_quadrants(read_level0(), COLOUR_QUADRANTS, 40);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(Textures, AlphaOnlyKeepsTheGreyLevelsAsAlpha)
{
    std::string path = write_fixture("alpha.jpg", quadrant_jpeg(GREY_QUADRANTS, 31, 13,
                                                                TJPF_GRAY, TJSAMP_GRAY));
    Texture texture;
    EXPECT_TRUE(texture.load_jpeg(path.c_str(), true));
    EXPECT_EQ(internal_format(), GL_ALPHA);
    Level0 level = read_level0();
    // Move the alpha channel into place so the quadrant check can read it.
    for (size_t i = 0; i < level.rgba.size(); i += 4) {
        level.rgba[i] = level.rgba[i + 1] = level.rgba[i + 2] = level.rgba[i + 3];
    }
    expect_quadrants(level, GREY_QUADRANTS, 12);
}

struct BadCase {
    const char* label;
    std::string (*make)();  // writes the fixture, returns its path
};

Bytes good_jpeg()
{
    return quadrant_jpeg(COLOUR_QUADRANTS, 32, 16);
}

Bytes first_bytes(Bytes bytes, size_t count)
{
    bytes.resize(count);
    return bytes;
}

// A complete 1x1 PNG file.
const Bytes PNG_FILE = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
    0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

const BadCase BAD_CASES[] = {
    {"missing", [] { return fixture_dir() + "/no_such_file.jpg"; }},
    {"zero_bytes", [] { return write_fixture("empty.jpg", {}); }},
    {"directory", [] {
         std::string path = fixture_dir() + "/folder.jpg";
         mkdir(path.c_str(), 0700);
         return path;
     }},
    {"cut_in_half", [] {
         Bytes jpeg = good_jpeg();
         return write_fixture("half.jpg", first_bytes(jpeg, jpeg.size() / 2));
     }},
    {"cut_after_100_bytes", [] { return write_fixture("cut100.jpg", first_bytes(good_jpeg(), 100)); }},
    {"png_named_jpg", [] { return write_fixture("png.jpg", PNG_FILE); }},
    {"text_named_jpg", [] {
         const char* text = "this is not a picture\n";
         return write_fixture("text.jpg", Bytes(text, text + std::strlen(text)));
     }},
    {"header_0_by_0", [] { return write_fixture("zero.jpg", with_frame_size(good_jpeg(), 0, 0)); }},
    {"cmyk", [] {
         return write_fixture("cmyk.jpg", quadrant_jpeg(COLOUR_QUADRANTS, 16, 16, TJPF_CMYK,
                                                        TJSAMP_444));
     }},
    {"header_65500_square", [] {
         return write_fixture("huge.jpg", with_frame_size(good_jpeg(), 65500, 65500));
     }},
    {"wider_than_gl_allows", [] {
         GLint max_size = 0;
         glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
         return write_fixture("wide.jpg", with_frame_size(good_jpeg(), max_size + 1, 8));
     }},
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.label;
}

class BadJpeg : public Textures, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadJpeg, GivesTheCheckerFalseAndOneLineNamingTheFile)
{
    std::string path = GetParam().make();
    Texture texture;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(texture.load_jpeg(path.c_str(), false));
    std::string message = testing::internal::GetCapturedStderr();
    expect_checker(texture);
    EXPECT_EQ(message.rfind("textures: ", 0), 0u) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

INSTANTIATE_TEST_SUITE_P(Files, BadJpeg, ::testing::ValuesIn(BAD_CASES),
                         case_label<BadCase>);

// Loads a picture whose header claims the largest size GL takes, in an address space
// capped 256 MB above what the process uses; 0 when that gave the checker and false.
int load_with_capped_memory()
{
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    std::string path = write_fixture(
        "big.jpg", with_frame_size(good_jpeg(), max_size, max_size));
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    const rlim_t headroom = 256ul << 20;
    rlim_t cap = pages * 4096ul + headroom;
    if (static_cast<rlim_t>(max_size) * max_size * 3 <= 2 * headroom) {
        std::fprintf(stderr, "GL size too small for this test\n");
        return 2;
    }
    struct rlimit limit = {cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    Texture texture;
    bool loaded = texture.load_jpeg(path.c_str(), false);
    bool checker = texture.width == 2 && texture.height == 2 &&
                   (internal_format() == 1 || internal_format() == GL_LUMINANCE);
    return !loaded && checker ? 0 : 1;
}

// A buffer that cannot be had gives the checker and false, not a texture without an image.
// Runs in a child process whose address space is capped just above what it uses.
TEST_F(Textures, PixelBufferThatCannotBeHadGivesTheChecker)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(load_with_capped_memory()), ::testing::ExitedWithCode(0),
                "textures: cannot decode .*big.jpg \\(no memory");
}

TEST_F(Textures, LoadingTwiceLeavesOneTextureAlive)
{
    std::string path = write_fixture("twice.jpg", good_jpeg());
    Texture texture;
    ASSERT_TRUE(texture.load_jpeg(path.c_str(), false));
    GLuint first = texture.gl_name_plus_one - 1;
    int gens = gen_texture_calls;
    int deletes = delete_texture_calls;
    ASSERT_TRUE(texture.load_jpeg(path.c_str(), false));
    GLuint second = texture.gl_name_plus_one - 1;
    EXPECT_EQ(gen_texture_calls - gens, 1);
    EXPECT_EQ(delete_texture_calls - deletes, 1);
    EXPECT_TRUE(glIsTexture(second));
    if (second != first) {
        EXPECT_FALSE(glIsTexture(first));
    }
    texture.release();
    EXPECT_EQ(texture.gl_name_plus_one, 0u);
    EXPECT_FALSE(glIsTexture(second));
}

TEST_F(Textures, ReleaseOfAnEmptyTextureMakesNoGlCall)
{
    Texture texture;
    int deletes = delete_texture_calls;
    texture.release();
    texture.release();
    EXPECT_EQ(delete_texture_calls, deletes);
    EXPECT_EQ(texture.gl_name_plus_one, 0u);
}

// At process exit the context is gone; releasing then forgets the name without a GL call.
TEST_F(Textures, ReleaseWithoutAContextMakesNoGlCall)
{
    SDL_Window* window = test_gl_window();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    GLuint name = 0;
    int deletes = delete_texture_calls;
    {
        Texture texture;
        texture.create("data/x.jpg");
        name = texture.gl_name_plus_one - 1;
        ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
        texture.release();
        EXPECT_EQ(texture.gl_name_plus_one, 0u);
        texture.gl_name_plus_one = name + 1;  // held again, now for the destructor
    }
    EXPECT_EQ(delete_texture_calls, deletes);
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
}

TEST_F(Textures, CatalogueArraysStartEmpty)
{
    for (const Texture& t : picture_textures) {
        EXPECT_EQ(t.gl_name_plus_one, 0u);
    }
    EXPECT_EQ(sizeof loading_texture / sizeof loading_texture[0], 1u);
    EXPECT_EQ(sizeof base_textures / sizeof base_textures[0], 3u);
    EXPECT_EQ(sizeof picture_textures / sizeof picture_textures[0], 13u);
    EXPECT_EQ(sizeof filter_textures / sizeof filter_textures[0], 2u);
    EXPECT_EQ(sizeof greets_textures / sizeof greets_textures[0], 10u);
}

// Names of 64 characters or more are cut to 63 in file_name; loading still opens the
// whole name.
TEST_F(Textures, LongFileNamesAreCutNeverOverflow)
{
    struct Case {
        size_t length;
        size_t kept;
    };
    for (Case c : {Case{63, 63}, Case{64, 63}, Case{300, 63}}) {
        std::string name(c.length, 'n');
        Texture texture;
        texture.create(name.c_str());
        EXPECT_EQ(std::strlen(texture.file_name), c.kept) << c.length;
        EXPECT_EQ(std::string(texture.file_name), name.substr(0, c.kept));
        EXPECT_EQ(bound_texture(), static_cast<GLint>(texture.gl_name_plus_one - 1));
        EXPECT_EQ(texture.width, 0u);
    }
    std::string long_path = write_fixture(std::string(90, 'p') + ".jpg", good_jpeg());
    ASSERT_GT(long_path.size(), 100u);
    Texture texture;
    EXPECT_TRUE(texture.load_jpeg(long_path.c_str(), false));
    EXPECT_EQ(texture.width, 32u);
    EXPECT_EQ(std::string(texture.file_name), long_path.substr(0, 63));
}

}  // namespace
