// Where the show's content is read from and where the program writes when it ends. The
// show opens its files by relative paths, so finding the content means changing into the
// folder that holds it; paths the user gave keep the meaning they had where the user started.
#include "desktop/content_folder.h"
#include "core/sequencer/show_files.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* installed_content_folder = QORVEL_CONTENT_FOLDER;
char start_folder[FOLDER_PATH_CAPACITY];

static char absolute_user_path[FOLDER_PATH_CAPACITY];  // *user_path once made absolute

// folder + '/' + name into path (no second slash after a folder that ends in one).
static bool join(const char* folder, const char* name, char* path, size_t size)
{
    const size_t length = std::strlen(folder);
    const char* slash = length > 0 && folder[length - 1] == '/' ? "" : "/";
    const int written = std::snprintf(path, size, "%s%s%s", folder, slash, name);
    return written >= 0 && static_cast<size_t>(written) < size;
}

// An entry of that name, of any kind, in the working folder: what a user sees with ls.
static bool holds(const char* name)
{
    struct stat entry {};
    return lstat(name, &entry) == 0;
}

static bool is_folder(const char* path)
{
    struct stat entry {};
    return stat(path, &entry) == 0 && S_ISDIR(entry.st_mode);
}

bool enter_content_folder(const char* data_folder, const char** user_path)
{
    if (!getcwd(start_folder, sizeof start_folder)) {
        start_folder[0] = '\0';
    }
    // A show folder (a build tree's show/, or one the user made) is used where it is.
    const char* target = data_folder;
    if (!target) {
        if (holds("data") || holds(MUSIC_FILE_NAME) || !is_folder(installed_content_folder)) {
            return true;
        }
        target = installed_content_folder;
    }

    if (*user_path && (*user_path)[0] != '/') {
        if (start_folder[0] == '\0') {
            std::fprintf(stderr, "qorvel-demo: cannot tell where %s is: the working folder cannot be read\n",
                         *user_path);
            return false;
        }
        if (!join(start_folder, *user_path, absolute_user_path, sizeof absolute_user_path)) {
            std::fprintf(stderr, "qorvel-demo: path too long: %s\n", *user_path);
            return false;
        }
        *user_path = absolute_user_path;
    }

    if (chdir(target) != 0) {
        std::fprintf(stderr, "qorvel-demo: cannot use %s as the content folder: %s\n", target,
                     std::strerror(errno));
        // Only a folder the user named is a mistake; a broken installation still shows the
        // checker and plays silence, each missing file named.
        return !data_folder;
    }
    return true;
}

bool start_folder_file(const char* name, char* path, size_t size)
{
    char here[FOLDER_PATH_CAPACITY];
    const char* folder = start_folder;
    if (folder[0] == '\0') {
        folder = getcwd(here, sizeof here) ? here : ".";
    }
    return join(folder, name, path, size);
}

// mkdir -p with mode 0700, as the XDG base directory rules ask for folders they name.
static bool make_folders(char* folder)
{
    for (char* c = folder + 1;; ++c) {
        if (*c != '/' && *c != '\0') {
            continue;
        }
        const char kept = *c;
        *c = '\0';
        const bool made = mkdir(folder, 0700) == 0 || (errno == EEXIST && is_folder(folder));
        *c = kept;
        if (!made) {
            return false;
        }
        if (kept == '\0') {
            return true;
        }
    }
}

bool state_folder_file(const char* name, char* path, size_t size)
{
    char folder[FOLDER_PATH_CAPACITY];
    // The rules ignore a relative $XDG_STATE_HOME; the default lies under the home folder.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        if (!join(state, STATE_SUBFOLDER, folder, sizeof folder)) {
            return false;
        }
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || home[0] != '/' ||
            std::snprintf(folder, sizeof folder, "%s/.local/state/%s", home, STATE_SUBFOLDER) >=
                static_cast<int>(sizeof folder)) {
            return false;
        }
    }
    return make_folders(folder) && join(folder, name, path, size);
}
