// Tests of the picture generator (tools/make_pictures): it writes every picture the show
// loads, byte for byte the same on every run; each loads through the program's own loader;
// and each is painted for the way the show draws it (masks over logos, light filters,
// seamless tiles, added pictures on black).
#include "core/sequencer/show_files.h"
#include "tests/support/gl_test.h"
#include "core/textures/texture.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the generator with the given arguments; returns its exit status (-1 if it did not run).
int run_generator(const std::string& arguments)
{
    std::string command = std::string("'") + MAKE_PICTURES + "' " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

// Two folders, each filled by its own run of the generator, made once per test program.
class GeneratedPictures : public ::testing::Environment {
public:
    static std::string folder[2];
    static bool generated[2];

    void TearDown() override
    {
        for (const std::string& f : folder) {
            if (!f.empty()) {
                std::error_code ignored;
                fs::remove_all(f, ignored);
            }
        }
    }
};

std::string GeneratedPictures::folder[2];
bool GeneratedPictures::generated[2] = {false, false};

const std::string& generated_folder(int run)
{
    if (GeneratedPictures::folder[run].empty()) {
        std::string pattern = (fs::temp_directory_path() / "test_pictures_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) {
            GeneratedPictures::folder[run] = name.data();
            GeneratedPictures::generated[run] =
                run_generator("'" + GeneratedPictures::folder[run] + "'") == 0;
        }
    }
    return GeneratedPictures::folder[run];
}

[[maybe_unused]] ::testing::Environment* const pictures_environment =
    ::testing::AddGlobalTestEnvironment(new GeneratedPictures);

std::vector<unsigned char> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    int luma(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    }
};

Decoded decode(const std::string& path)
{
    Decoded image;
    std::vector<unsigned char> jpeg = read_bytes(path);
    tjhandle decoder = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (decoder && !jpeg.empty() &&
        tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &image.width, &image.height, &subsampling,
                            &colourspace) == 0) {
        image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
        if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), image.rgb.data(), image.width, 0, image.height,
                          TJPF_RGB, 0) != 0) {
            image = Decoded{};
        }
    }
    if (decoder) {
        tjDestroy(decoder);
    }
    return image;
}

Decoded decode_generated(const char* file)
{
    return decode(generated_folder(0) + "/" + file);
}

class PictureGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        generated_folder(0);
        ASSERT_TRUE(GeneratedPictures::generated[0]) << "make_pictures failed";
    }
};

}  // namespace

TEST_F(PictureGenerator, WritesEveryShowPictureAndNothingElse)
{
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(generated_folder(0))) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, SHOW_PICTURE_COUNT);
    for (const char* file : SHOW_PICTURE_FILES) {
        EXPECT_TRUE(fs::is_regular_file(generated_folder(0) + "/" + file)) << file;
    }
}

TEST_F(PictureGenerator, WritesTheSameBytesOnEveryRun)
{
    generated_folder(1);
    ASSERT_TRUE(GeneratedPictures::generated[1]);
    for (const char* file : SHOW_PICTURE_FILES) {
        std::vector<unsigned char> first = read_bytes(generated_folder(0) + "/" + file);
        std::vector<unsigned char> second = read_bytes(generated_folder(1) + "/" + file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_TRUE(first == second) << file;
    }
}

TEST(PictureGeneratorErrors, FailsWithoutAFolderItCanWrite)
{
    const char* const cases[] = {"", "/proc/no_such_show_folder", "a b"};
    for (const char* arguments : cases) {
        EXPECT_NE(run_generator(arguments), 0) << "arguments: " << arguments;
    }
}

class PicturesThroughTheLoader : public GlTest {};

// The show loads every picture by its relative name from its working folder.
TEST_F(PicturesThroughTheLoader, EveryPictureLoadsAtItsOwnSize)
{
    const std::string& folder = generated_folder(0);
    ASSERT_TRUE(GeneratedPictures::generated[0]);
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const char* file : SHOW_PICTURE_FILES) {
        Decoded expected = decode(file);
        ASSERT_GT(expected.width, 2) << file;
        Texture texture;
        EXPECT_TRUE(texture.load_jpeg(file, false)) << file;
        EXPECT_EQ(texture.width, static_cast<uint32_t>(expected.width)) << file;
        EXPECT_EQ(texture.height, static_cast<uint32_t>(expected.height)) << file;
    }
    fs::current_path(previous);
}

// A mask is multiplied into the frame before its logo is added: wherever the logo gives
// light the mask must be dark, and it must reach a little beyond the logo.
TEST_F(PictureGenerator, MasksCoverTheirLogos)
{
    const char* const pairs[][2] = {{"data/intro/qorvel.jpg", "data/intro/qorvel_mask.jpg"},
                                    {"data/intro/zolt.jpg", "data/intro/zolt_mask.jpg"}};
    for (const auto& pair : pairs) {
        Decoded logo = decode_generated(pair[0]);
        Decoded mask = decode_generated(pair[1]);
        ASSERT_EQ(logo.width, mask.width) << pair[0];
        ASSERT_EQ(logo.height, mask.height) << pair[0];
        int bright_logo = 0, dark_mask = 0, uncovered = 0;
        for (int y = 0; y < logo.height; ++y) {
            for (int x = 0; x < logo.width; ++x) {
                bool bright = logo.luma(x, y) > 100;
                bright_logo += bright ? 1 : 0;
                dark_mask += mask.luma(x, y) < 64 ? 1 : 0;
                uncovered += bright && mask.luma(x, y) >= 64 ? 1 : 0;
            }
        }
        EXPECT_GT(bright_logo, logo.width * logo.height / 50) << pair[0];
        EXPECT_EQ(uncovered, 0) << pair[0];
        EXPECT_GT(dark_mask, bright_logo * 5 / 4) << pair[1];
        EXPECT_LT(dark_mask, logo.width * logo.height / 2) << pair[1];
        EXPECT_GT(mask.luma(2, 2), 240) << pair[1];
        EXPECT_GT(mask.luma(mask.width - 3, mask.height - 3), 240) << pair[1];
    }
}

// Filters are multiplied over the whole frame: mostly light, so the scene stays visible.
TEST_F(PictureGenerator, FiltersAreMostlyLight)
{
    for (const char* file : {"data/intro/filter0.jpg", "data/intro/eyes-1.jpg"}) {
        Decoded image = decode_generated(file);
        ASSERT_GT(image.width, 0) << file;
        long sum = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                sum += image.luma(x, y);
            }
        }
        EXPECT_GT(sum / (image.width * image.height), 180) << file;
        EXPECT_GT(image.luma(image.width / 2, image.height * 3 / 4), 200) << file;
    }
}

// Pictures that are added to the frame lie on black, which adds nothing.
TEST_F(PictureGenerator, AddedPicturesLieOnBlack)
{
    std::vector<const char*> files = {"data/intro/qorvel.jpg", "data/intro/zolt.jpg", "data/intro/zeziv.jpg",
                                      "data/credits.jpg"};
    for (int i = SHOW_PICTURE_COUNT - 10; i < SHOW_PICTURE_COUNT; ++i) {
        files.push_back(SHOW_PICTURE_FILES[i]);
    }
    for (const char* file : files) {
        Decoded image = decode_generated(file);
        ASSERT_GT(image.width, 0) << file;
        int w = image.width, h = image.height;
        for (auto [x, y] : {std::pair{1, 1}, std::pair{w - 2, 1}, std::pair{1, h - 2}, std::pair{w - 2, h - 2}}) {
            EXPECT_LT(image.luma(x, y), 16) << file << " at " << x << "," << y;
        }
    }
}

// Textures that repeat (a terrain cell, the scrolling plane) join without a visible seam:
// the step across the wrap is no larger than the steps beside it.
TEST_F(PictureGenerator, TilingTexturesAreSeamless)
{
    for (const char* file : {"data/landskap.jpg", "data/intro/land.jpg", "data/default.jpg"}) {
        Decoded image = decode_generated(file);
        ASSERT_GT(image.width, 0) << file;
        int w = image.width, h = image.height;
        long beside_x = 0, across_x = 0, beside_y = 0, across_y = 0;
        for (int i = 0; i < h; ++i) {
            beside_x += std::abs(image.luma(w - 2, i) - image.luma(w - 1, i)) + std::abs(image.luma(0, i) - image.luma(1, i));
            across_x += std::abs(image.luma(w - 1, i) - image.luma(0, i));
        }
        for (int i = 0; i < w; ++i) {
            beside_y += std::abs(image.luma(i, h - 2) - image.luma(i, h - 1)) + std::abs(image.luma(i, 0) - image.luma(i, 1));
            across_y += std::abs(image.luma(i, h - 1) - image.luma(i, 0));
        }
        EXPECT_LE(across_x, beside_x + 2 * h) << file;
        EXPECT_LE(across_y, beside_y + 2 * w) << file;
    }
}
