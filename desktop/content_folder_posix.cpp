// The folders on a POSIX system: the installed content under the install prefix, and the
// state folder of the XDG base directory rules.
#include "desktop/content_folder.h"
#include "desktop/content_folder_system.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

const char* installed_content_folder = QORVEL_CONTENT_FOLDER;

bool is_absolute_path(const char* path)
{
    return path[0] == '/';
}

const char PATH_SEPARATOR = '/';

bool is_path_separator(char c)
{
    return c == '/';
}

bool path_entry_exists(const char* name)
{
    struct stat entry {};
    return lstat(name, &entry) == 0;
}

// The sync log goes where the user started the program, where they look for it.
bool log_folder_file(const char* name, char* path, size_t size)
{
    return start_folder_file(name, path, size);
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
        if (!join_path(state, STATE_SUBFOLDER, folder, sizeof folder)) {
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
    return make_folders(folder) && join_path(folder, name, path, size);
}
