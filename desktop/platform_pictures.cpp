// The desktop's side of the platform interface for pictures (files are read by
// platform/platform_files.cpp): JPEG decoded with TurboJPEG (anything short of a clean decode, warnings included, is refused),
// and SDL's view of the current GL context.
#include "platform/platform.h"
#include "platform/platform_files.h"

#include <SDL.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>

bool platform_gl_context_current()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

PictureDecode platform_decode_jpeg(const unsigned char* bytes, size_t size, bool grey, int max_side,
                                   unsigned char** pixels, int* width_out, int* height_out,
                                   char* why, size_t why_size)
{
    *pixels = nullptr;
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
    return *pixels ? PictureDecode::decoded : PictureDecode::refused;
}
