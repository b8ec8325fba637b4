// Malformed pictures and soundtracks through the real loaders: every file of the corpus
// that bad_input/make_bad_input.sh makes from the show's own content, and every input that
// once crashed or stalled a fuzz target (fuzz/regressions/). A refused picture is the 2x2
// checker, a refused soundtrack is silence, and nothing crashes or hangs.
#include "desktop/sound/music.h"
#include "support/gl_test.h"
#include "core/textures/texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

const char* const CORPUS = "bad_input_corpus";

// The corpus is made once per test program, in the test's working folder.
bool make_corpus()
{
    static const int status = std::system(
        ("bash " BAD_INPUT_SCRIPT " " SHOW_FOLDER "/data/intro/zeziv.jpg " SHOW_FOLDER
         "/Brem4-192.mp3 " + std::string(CORPUS) + " >/dev/null").c_str());
    return status == 0;
}

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.push_back(folder + "/" + entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// What the file's name promises: bad- refused, ok- accepted, anything else either.
enum class Expect { refused, accepted, either };
Expect expectation(const std::string& path)
{
    const std::string base = path.substr(path.rfind('/') + 1);
    if (base.rfind("bad-", 0) == 0) {
        return Expect::refused;
    }
    return base.rfind("ok-", 0) == 0 ? Expect::accepted : Expect::either;
}

class BadInput : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(make_corpus());
    }
};

void expect_checker_texture()
{
    unsigned char pixels[4] = {1, 1, 1, 1};
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    ASSERT_EQ(width, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[3], 0);
}

}  // namespace

TEST_F(BadInput, PicturesGiveTheirImageOrTheChecker)
{
    std::vector<std::string> files = files_in(std::string(CORPUS) + "/jpeg");
    ASSERT_GE(files.size(), 30u);
    for (const std::string& f : files_in(FUZZ_REGRESSIONS "/jpeg")) {
        files.push_back(f);
    }
    int refused = 0;
    Texture texture;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStderr();
        const bool loaded = texture.load_jpeg(file.c_str(), false);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(texture.gl_name_plus_one, 0u);
        if (loaded) {
            EXPECT_NE(expectation(file), Expect::refused);
            EXPECT_GT(texture.width, 0u);
            EXPECT_GT(texture.height, 0u);
            EXPECT_EQ(err, "");
        } else {
            ++refused;
            EXPECT_NE(expectation(file), Expect::accepted) << err;
            EXPECT_EQ(texture.width, 2u);
            EXPECT_EQ(texture.height, 2u);
            expect_checker_texture();
            // One line, naming the file.
            EXPECT_NE(err.find("textures: cannot "), std::string::npos);
            EXPECT_NE(err.find(file), std::string::npos);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    std::printf("[ figures  ] %zu pictures, %d refused\n", files.size(), refused);
}

TEST(BadMusic, SoundtracksPlayOrLeaveTheShowSilent)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(make_corpus());
    std::vector<std::string> files = files_in(std::string(CORPUS) + "/mp3");
    ASSERT_GE(files.size(), 10u);
    for (const std::string& f : files_in(FUZZ_REGRESSIONS "/music")) {
        files.push_back(f);
    }
    int refused = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStderr();
        const int result = start_music(file.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        // The program's own lines only: the decoder's warnings while the mixer opens the
        // file ("Warning: Xing stream size off by more than 1%", "[src/libmpg123/...]") are
        // kept off the terminal, and at most one line names the file.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), err.empty() ? 0 : 1) << err;
        EXPECT_TRUE(err.empty() || (err.rfind("music: ", 0) == 0 && err.find(file) != std::string::npos)) << err;
        if (result == 0) {
            EXPECT_NE(expectation(file), Expect::refused);
            EXPECT_NE(music_stream, nullptr);
            EXPECT_NE(music_channel, -1);
        } else {
            ++refused;
            EXPECT_EQ(result, 1);
            EXPECT_NE(expectation(file), Expect::accepted);
            EXPECT_EQ(music_stream, nullptr);
        }
        // Let the mixer decode a little of whatever it accepted.
        SDL_Delay(result == 0 ? 100 : 0);
        EXPECT_EQ(stop_music(music_stream), 0);
        EXPECT_EQ(music_stream, nullptr);
    }
    std::printf("[ figures  ] %zu soundtracks, %d refused\n", files.size(), refused);
}
