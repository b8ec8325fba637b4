// platform_read_file for both shells: plain stdio, which emscripten maps onto the page's
// preloaded file system.
#include "platform/platform.h"
#include "platform/platform_files.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

// Directories and other non-regular files do not count as readable.
unsigned char* platform_read_file(const char* name, size_t* size)
{
    *size = 0;
    if (!name) {
        return nullptr;
    }
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull) {
        std::fclose(file);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
    if (bytes && std::fread(bytes, 1, length, file) != length) {
        std::free(bytes);
        bytes = nullptr;
    }
    std::fclose(file);
    if (bytes) {
        *size = length;
    }
    return bytes;
}

void say_why(char* why, size_t why_size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(why, why_size, format, arguments);
    va_end(arguments);
}
