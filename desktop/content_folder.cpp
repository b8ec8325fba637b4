// Where the show's content is read from and where the program writes when it ends. The
// show opens its files by relative paths, so finding the content means changing into the
// folder that holds it; paths the user gave keep the meaning they had where the user started.
#include "desktop/content_folder.h"
#include "desktop/content_folder_system.h"
#include "core/sequencer/show_files.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char start_folder[FOLDER_PATH_CAPACITY];

static char absolute_user_path[FOLDER_PATH_CAPACITY];  // *user_path once made absolute

bool join_path(const char* folder, const char* name, char* path, size_t size)
{
    const size_t length = std::strlen(folder);
    const char separator[2] = {length > 0 && is_path_separator(folder[length - 1]) ? '\0' : PATH_SEPARATOR, '\0'};
    const int written = std::snprintf(path, size, "%s%s%s", folder, separator, name);
    return written >= 0 && static_cast<size_t>(written) < size;
}

bool is_folder(const char* path)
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
        if (path_entry_exists("data") || path_entry_exists(MUSIC_FILE_NAME) || !is_folder(installed_content_folder)) {
            return true;
        }
        target = installed_content_folder;
    }

    if (*user_path && !is_absolute_path(*user_path)) {
        if (start_folder[0] == '\0') {
            std::fprintf(stderr, "qorvel-demo: cannot tell where %s is: the working folder cannot be read\n",
                         *user_path);
            return false;
        }
        if (!join_path(start_folder, *user_path, absolute_user_path, sizeof absolute_user_path)) {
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
    return join_path(folder, name, path, size);
}
