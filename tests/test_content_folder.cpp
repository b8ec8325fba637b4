// The content folder: which folder the show runs in (the starting folder with content,
// --data, the installed folder), how a path the user gave keeps its meaning across the
// change, and the state folder the sync log falls back to. Real folders under /tmp.
#include "desktop/content_folder.h"
#include "core/sequencer/show_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ContentFolder : public ::testing::Test {
protected:
    std::string root;      // holds start/, installed/ (with data/), other/, a_file
    char previous[4096];   // the test's own working folder, given back after each case
    const char* saved_installed = nullptr;

    void SetUp() override
    {
        char name[] = "/tmp/qorvel-content-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        saved_installed = installed_content_folder;
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        installed_content_folder = saved_installed;
        start_folder[0] = '\0';
        fs::remove_all(root);
    }
    // A fresh layout: start/ holding `start_holds` ("", "data" or the soundtrack).
    void make_layout(const std::string& start_holds)
    {
        fs::remove_all(root + "/start");
        fs::create_directories(root + "/start");
        fs::create_directories(root + "/installed/data");
        fs::create_directories(root + "/other");
        std::ofstream(root + "/a_file") << "x";
        if (start_holds == "data") {
            fs::create_directories(root + "/start/data");
        } else if (!start_holds.empty()) {
            std::ofstream(root + "/start/" + start_holds) << "x";
        }
    }
    std::string working_folder()
    {
        char here[4096];
        return getcwd(here, sizeof here) ? here : "";
    }
};

TEST_F(ContentFolder, ChoosesTheFolderTheShowRunsIn)
{
    const std::string music = MUSIC_FILE_NAME;
    const struct {
        std::string start_holds;  // "", "data" or the soundtrack's name
        const char* data_folder;  // --data, relative to root/start; null when not given
        const char* installed;    // under root: "installed", "missing" or "a_file"
        bool entered;             // enter_content_folder's answer
        std::string ends_in;      // the working folder afterwards, under root
    } cases[] = {
        {"data", nullptr, "installed", true, "start"},  // a build tree's show/
        {music, nullptr, "installed", true, "start"},
        {"", nullptr, "installed", true, "installed"},
        {"", nullptr, "missing", true, "start"},  // not installed: checker and silence here
        {"", nullptr, "a_file", true, "start"},
        {"data", "../other", "installed", true, "other"},  // --data wins, with or without content
        {"", "../other", "missing", true, "other"},
        {"", "../missing", "installed", false, "start"},
        {"", "../a_file", "installed", false, "start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("start holds '" + c.start_holds + "', --data " +
                     (c.data_folder ? c.data_folder : "(none)") + ", installed " + c.installed);
        make_layout(c.start_holds);
        ASSERT_EQ(chdir((root + "/start").c_str()), 0);
        const std::string installed = root + "/" + c.installed;
        installed_content_folder = installed.c_str();
        const char* user_path = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(enter_content_folder(c.data_folder, &user_path), c.entered);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(working_folder(), root + "/" + c.ends_in);
        EXPECT_EQ(start_folder, root + "/start");
        if (c.entered) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.rfind("qorvel-demo: cannot use ../", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        ASSERT_EQ(chdir(previous), 0);
    }
}

TEST_F(ContentFolder, UserPathKeepsItsMeaningFromTheStartingFolder)
{
    const std::string start = root + "/start";
    const std::string long_name(FOLDER_PATH_CAPACITY - 4, 'x');
    const struct {
        std::string given;
        const char* data_folder;
        bool entered;
        std::string becomes;
    } cases[] = {
        {"out.mp4", "../other", true, start + "/out.mp4"},
        {"frames/", "../other", true, start + "/frames/"},  // the '/' still asks for PNG frames
        {"../up.mp4", "../other", true, start + "/../up.mp4"},
        {"/abs/out.mp4", "../other", true, "/abs/out.mp4"},
        {"out.mp4", nullptr, true, "out.mp4"},  // no change of folder: left as given
        {long_name, "../other", false, long_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.substr(0, 40));
        make_layout("data");
        ASSERT_EQ(chdir(start.c_str()), 0);
        const char* user_path = c.given.c_str();
        testing::internal::CaptureStderr();
        EXPECT_EQ(enter_content_folder(c.data_folder, &user_path), c.entered);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(user_path, c.becomes);
        if (!c.entered) {
            EXPECT_EQ(err.rfind("qorvel-demo: path too long: ", 0), 0u) << err.substr(0, 60);
        }
        ASSERT_EQ(chdir(previous), 0);
    }
}

// The sync log's fallback: $XDG_STATE_HOME/qorvel-demo, else ~/.local/state/qorvel-demo,
// made on the way with mode 0700; a relative $XDG_STATE_HOME does not count.
TEST_F(ContentFolder, StateFolderFollowsTheXdgRules)
{
    const std::string home = root + "/home";
    const struct {
        const char* xdg_state_home;  // null: unset
        bool found;
        std::string path;
    } cases[] = {
        {"/STATE", true, root + "/state/qorvel-demo/sync.log"},
        {nullptr, true, home + "/.local/state/qorvel-demo/sync.log"},
        {"", true, home + "/.local/state/qorvel-demo/sync.log"},
        {"relative/state", true, home + "/.local/state/qorvel-demo/sync.log"},
        {"/A_FILE", false, ""},  // a folder cannot be made below a file
    };
    const char* saved_home = std::getenv("HOME");
    const char* saved_state = std::getenv("XDG_STATE_HOME");
    const std::string saved_home_text = saved_home ? saved_home : "";
    const std::string saved_state_text = saved_state ? saved_state : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg_state_home ? c.xdg_state_home : "(unset)");
        make_layout("");
        fs::remove_all(root + "/state");
        fs::remove_all(home);
        setenv("HOME", home.c_str(), 1);
        std::string state = c.xdg_state_home ? c.xdg_state_home : "";
        if (state == "/STATE") {
            state = root + "/state";
        } else if (state == "/A_FILE") {
            state = root + "/a_file";
        }
        if (c.xdg_state_home) {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        char path[FOLDER_PATH_CAPACITY];
        EXPECT_EQ(state_folder_file("sync.log", path, sizeof path), c.found);
        if (c.found) {
            EXPECT_EQ(path, c.path);
            struct stat folder {};
            ASSERT_EQ(stat(fs::path(c.path).parent_path().c_str(), &folder), 0);
            EXPECT_TRUE(S_ISDIR(folder.st_mode));
            EXPECT_EQ(folder.st_mode & 0777, 0700u);
        }
    }
    saved_home ? setenv("HOME", saved_home_text.c_str(), 1) : unsetenv("HOME");
    saved_state ? setenv("XDG_STATE_HOME", saved_state_text.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

}  // namespace
