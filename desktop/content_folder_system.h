// The system's side of the folders (content_folder_posix.cpp, content_folder_windows.cpp),
// and the helpers both sides share with content_folder.cpp.
#pragma once
#include <cstddef>

// A path that does not depend on the working folder.
bool is_absolute_path(const char* path);
// A character that separates folders in a path ('/', and also '\' on Windows).
bool is_path_separator(char c);
// The separator the system writes in its own paths ('/'; '\' on Windows).
extern const char PATH_SEPARATOR;
// An entry of that name, of any kind, in the working folder: what a user sees listed there.
bool path_entry_exists(const char* name);

// folder, PATH_SEPARATOR unless it ends in a separator, and name, into path; false when it does not fit.
bool join_path(const char* folder, const char* name, char* path, size_t size);
// A folder (a link to one counts).
bool is_folder(const char* path);
