// What both shells' platform code shares: files are read with stdio on the desktop and from
// emscripten's in-memory file system in the browser alike (platform_files.cpp).
#pragma once
#include <cstddef>

// printf into the `why` of platform_decode_jpeg (NUL-terminated, cut to why_size).
void say_why(char* why, size_t why_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
