// The desktop's side of the platform interface for pictures: files read with stdio, JPEG
// decoded with TurboJPEG (anything short of a clean decode, warnings included, is refused),
// and SDL's view of the current GL context.
#include "platform/platform.h"

#include <SDL.h>
#include <turbojpeg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

// True when SDL reports a GL context current on the calling thread.
bool platform_gl_context_current()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

// Directories and other non-regular files do not count as readable.
unsigned char* platform_read_file(const char* name, size_t* size)
{
    *size = 0;
    // *size was already set to 0, so every failure path, this one included, returns null with a
    // zero size.
    if (!name) {
        return nullptr;
    }
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        return nullptr;
    }
    struct stat info;
    // Empty files and files over 0xFFFFFFFF bytes are refused, so the length fits a 32-bit size_t
    // and the unsigned long that TurboJPEG takes.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull) {
        std::fclose(file);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
    // A failed allocation or a short read both leave bytes null, and the caller sees a failure
    // with *size 0.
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

// The format attribute lets the compiler check the arguments; vsnprintf cuts the message to fit
// why_size.
static void say_why(char* why, size_t why_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
static void say_why(char* why, size_t why_size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(why, why_size, format, arguments);
    va_end(arguments);
}

PictureDecode platform_decode_jpeg(const unsigned char* bytes, size_t size, bool grey, int max_side,
                                   unsigned char** pixels, int* width_out, int* height_out,
                                   char* why, size_t why_size)
{
    *pixels = nullptr;
    // A fresh decoder for each call, destroyed below on every path once it exists.
    tjhandle decoder = tjInitDecompress();
    if (!decoder) {
        say_why(why, why_size, "the JPEG decoder cannot start");
        return PictureDecode::no_decoder;
    }
    const unsigned long file_size = static_cast<unsigned long>(size);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    // In this chain only the first failing check writes its reason into why.
    if (tjDecompressHeader3(decoder, bytes, file_size, &width, &height, &subsampling, &colorspace) != 0) {
        say_why(why, why_size, "%s", tjGetErrorStr2(decoder));
    } else if (width <= 0 || height <= 0) {
        say_why(why, why_size, "no image");
    } else if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        say_why(why, why_size, "CMYK");
    } else if (width > max_side || height > max_side) {
        say_why(why, why_size, "%dx%d is too large", width, height);
    } else {
        const int channels = grey ? 1 : 3;
        // Both sides are at most max_side, the GL's largest texture, so the product fits.
        const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * channels;
        unsigned char* decoded = static_cast<unsigned char*>(std::malloc(length));
        if (!decoded) {
            say_why(why, why_size, "no memory for %dx%d", width, height);
        } else if (tjDecompress2(decoder, bytes, file_size, decoded, width, 0, height,
                                 grey ? TJPF_GRAY : TJPF_RGB,
                                 TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
            say_why(why, why_size, "%s", tjGetErrorStr2(decoder));
            std::free(decoded);
        } else {
            *pixels = decoded;
            *width_out = width;
            *height_out = height;
        }
    }
    tjDestroy(decoder);
    // The outcome depends only on whether pixels was set, so every failure after the decoder
    // started is refused, with its reason in why.
    return *pixels ? PictureDecode::decoded : PictureDecode::refused;
}
