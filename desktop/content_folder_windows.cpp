// The folders on Windows: the program's own folder holds the content (the zip unpacks them
// side by side) and takes the sync log; %LOCALAPPDATA%\qorvel-demo is the state folder.
#include "desktop/content_folder.h"
#include "desktop/content_folder_system.h"
#include <windows.h>
#include <direct.h>
#include <sys/stat.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The folder of qorvel-demo.exe, without the separator after it; empty when it cannot be
// read.
static const char* program_folder()
{
    static char folder[FOLDER_PATH_CAPACITY];
    static bool read = false;
    if (!read) {
        read = true;
        const DWORD length = GetModuleFileNameA(nullptr, folder, sizeof folder);
        if (length == 0 || length >= sizeof folder) {
            folder[0] = '\0';
        } else {
            char* last = folder;
            for (char* c = folder; *c; ++c) {
                if (is_path_separator(*c)) {
                    last = c;
                }
            }
            *last = '\0';
        }
    }
    return folder;
}

// Started from another folder, the program finds its content beside itself.
const char* installed_content_folder = program_folder();

bool is_absolute_path(const char* path)
{
    // C:\x or C:/x, and \\server\share or \x (the current drive's root).
    const bool drive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       is_path_separator(path[2]);
    return drive || is_path_separator(path[0]);
}

const char PATH_SEPARATOR = '\\';

bool is_path_separator(char c)
{
    return c == '/' || c == '\\';
}

bool path_entry_exists(const char* name)
{
    struct stat entry {};
    return stat(name, &entry) == 0;
}

// Beside the program, where the show's files are; the starting folder when the program's
// own cannot be read.
bool log_folder_file(const char* name, char* path, size_t size)
{
    const char* folder = program_folder();
    return folder[0] != '\0' ? join_path(folder, name, path, size) : start_folder_file(name, path, size);
}

bool state_folder_file(const char* name, char* path, size_t size)
{
    const char* local = std::getenv("LOCALAPPDATA");
    char folder[FOLDER_PATH_CAPACITY];
    if (!local || !is_absolute_path(local) || !join_path(local, STATE_SUBFOLDER, folder, sizeof folder)) {
        return false;
    }
    const bool made = _mkdir(folder) == 0 || (errno == EEXIST && is_folder(folder));
    return made && join_path(folder, name, path, size);
}
