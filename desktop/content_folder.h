// The folders the program reads and writes: the folder the user started in, the content
// folder that holds data/ and the soundtrack (the working folder while the show runs), the
// folder the sync log goes to (the starting folder; on Windows the program's own), and the
// user's state folder, where the sync log goes when that folder is read-only.
#pragma once
#include <cstddef>

constexpr int FOLDER_PATH_CAPACITY = 4096;  // bytes of any path kept or built here
constexpr const char* STATE_SUBFOLDER = "qorvel-demo";  // under $XDG_STATE_HOME or %LOCALAPPDATA%

// The installed content, compiled in from the install prefix (QORVEL_CONTENT_FOLDER); on
// Windows the program's own folder. A plain global so that tests can point it elsewhere.
extern const char* installed_content_folder;
// Absolute path of the folder the user started in; empty until enter_content_folder has
// read it (then paths below fall back to the working folder).
extern char start_folder[FOLDER_PATH_CAPACITY];

// Reads the starting folder, then chooses the working folder the show's files are opened
// from, by their relative paths (data/..., the soundtrack):
//  - data_folder (--data DIR) when given: entered, whether it holds content or not;
//  - else the working folder itself when it holds data/ or the soundtrack;
//  - else installed_content_folder, when it exists.
// A relative *user_path (a path the user gave, such as --capture's) is made absolute from
// the starting folder before the folder changes, so it keeps its meaning; the new string
// lives in a static buffer. False after one "qorvel-demo: ..." line on stderr when data_folder
// cannot be entered or user_path does not fit: the program then ends with status 2.
bool enter_content_folder(const char* data_folder, const char** user_path);

// `name` in the starting folder (the working folder when it was never read). False when
// the path does not fit.
bool start_folder_file(const char* name, char* path, size_t size);
// `name` in the folder the sync log goes to first: the starting folder (start_folder_file);
// on Windows the program's own folder, beside the show's files.
bool log_folder_file(const char* name, char* path, size_t size);
// `name` in the user's state folder for this program, $XDG_STATE_HOME/qorvel-demo (by
// default ~/.local/state/qorvel-demo; on Windows %LOCALAPPDATA%\qorvel-demo), making the
// folders on the way. False when there is no such folder (neither variable set, or it
// cannot be made) or the path does not fit.
bool state_folder_file(const char* name, char* path, size_t size);
