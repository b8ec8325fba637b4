// Textures from JPEG files: the Texture class, the five catalogue arrays, and the
// loader that decodes a file with TurboJPEG and uploads it with all mipmap levels.
// Anything that cannot be decoded cleanly becomes a 2x2 checker, and the show goes on.
#include "textures/texture.h"

#include <GL/glu.h>
#include <SDL.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

Texture loading_texture[LOADING_TEXTURE_COUNT];
Texture base_textures[BASE_TEXTURE_COUNT];
Texture picture_textures[PICTURE_TEXTURE_COUNT];
Texture filter_textures[FILTER_TEXTURE_COUNT];
Texture greets_textures[GREETS_TEXTURE_COUNT];

namespace {

// Top row black then white, bottom row white then black; rows two bytes long.
const unsigned char CHECKER_PIXELS[4] = {0, 255, 255, 0};

// The whole file in one malloc'd buffer; null (and nothing allocated) when it cannot be
// read or is empty. Directories and other non-regular files do not count as readable.
unsigned char* read_whole_file(const char* name, unsigned long* size)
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
    unsigned long length = static_cast<unsigned long>(info.st_size);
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

// Packed rows are read as packed whatever their length; the caller's alignment is kept.
// Returns GLU's result (0 when every level was built).
GLint build_mipmaps_packed(GLint components, GLsizei width, GLsizei height, GLenum format,
                           const void* pixels)
{
    GLint old_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format,
                                     GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
    return result;
}

// Decodes the file into a new packed buffer of width x height x channels bytes, top row
// first. Returns null, after one line on stderr, for anything that did not decode cleanly
// (warnings included) or that the GL could not hold.
unsigned char* decode_jpeg_file(tjhandle decoder, const char* name, bool alpha_only,
                                uint32_t* width_out, uint32_t* height_out)
{
    unsigned long file_size = 0;
    unsigned char* file_bytes = read_whole_file(name, &file_size);
    if (!file_bytes) {
        std::fprintf(stderr, "textures: cannot read %s\n", name ? name : "(null)");
        return nullptr;
    }

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    unsigned char* pixels = nullptr;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);

    if (tjDecompressHeader3(decoder, file_bytes, file_size, &width, &height, &subsampling,
                            &colorspace) != 0) {
        std::fprintf(stderr, "textures: cannot decode %s (%s)\n", name,
                     tjGetErrorStr2(decoder));
    } else if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "textures: cannot decode %s (no image)\n", name);
    } else if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        std::fprintf(stderr, "textures: cannot decode %s (CMYK)\n", name);
    } else if (width > max_size || height > max_size) {
        std::fprintf(stderr, "textures: cannot decode %s (%dx%d is too large)\n", name, width,
                     height);
    } else {
        *width_out = static_cast<uint32_t>(width);
        *height_out = static_cast<uint32_t>(height);
        const int channels = alpha_only ? 1 : 3;
        // Both sides are at most GL_MAX_TEXTURE_SIZE, so the product fits a size_t.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * channels;
        pixels = static_cast<unsigned char*>(std::malloc(bytes));
        if (!pixels) {
            std::fprintf(stderr, "textures: cannot decode %s (no memory for %dx%d)\n", name,
                         width, height);
        } else if (tjDecompress2(decoder, file_bytes, file_size, pixels, width, 0, height,
                                 alpha_only ? TJPF_GRAY : TJPF_RGB,
                                 TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
            std::fprintf(stderr, "textures: cannot decode %s (%s)\n", name,
                         tjGetErrorStr2(decoder));
            std::free(pixels);
            pixels = nullptr;
        }
    }
    std::free(file_bytes);
    return pixels;
}

}  // namespace

Texture::Texture() : file_name{}, gl_name_plus_one(0), width(0), height(0) {}

Texture::~Texture()
{
    release();
}

// Names of 64 characters or more are cut to the first 63; the loader still opens the
// caller's full name.
bool Texture::create(const char* name)
{
    release();
    std::snprintf(file_name, sizeof file_name, "%s", name ? name : "");
    GLuint gl_name = 0;
    glGenTextures(1, &gl_name);
    gl_name_plus_one = gl_name + 1;
    glBindTexture(GL_TEXTURE_2D, gl_name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return true;
}

// At process exit the window and its context are usually gone already; the name then
// dies with its context and no GL call may be made.
void Texture::release()
{
    if (gl_name_plus_one == 0) {
        return;
    }
    GLuint gl_name = gl_name_plus_one - 1;
    if (SDL_GL_GetCurrentContext()) {
        glDeleteTextures(1, &gl_name);
    }
    gl_name_plus_one = 0;
}

void Texture::bind()
{
    glBindTexture(GL_TEXTURE_2D, gl_name_plus_one - 1);
}

bool Texture::load_jpeg(const char* name, bool alpha_only)
{
    create(name);
    tjhandle decoder = tjInitDecompress();
    if (!decoder) {
        std::fprintf(stderr, "textures: cannot start the JPEG decoder for %s\n",
                     name ? name : "(null)");
        return false;
    }
    uint32_t image_width = 0;
    uint32_t image_height = 0;
    unsigned char* pixels = decode_jpeg_file(decoder, name, alpha_only, &image_width,
                                             &image_height);
    tjDestroy(decoder);
    bool loaded = false;
    if (pixels) {
        // A bare component count of 1 would mean luminance and lose the alpha values.
        GLint upload = build_mipmaps_packed(alpha_only ? GL_ALPHA : 3,
                                            static_cast<GLsizei>(image_width),
                                            static_cast<GLsizei>(image_height),
                                            alpha_only ? GL_ALPHA : GL_RGB, pixels);
        std::free(pixels);
        loaded = upload == 0;
        if (!loaded) {
            std::fprintf(stderr, "textures: cannot upload %s (%s)\n", name,
                         reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(upload))));
        }
    }
    if (!loaded) {
        width = 2;
        height = 2;
        build_mipmaps_packed(1, 2, 2, GL_LUMINANCE, CHECKER_PIXELS);
        return false;
    }
    width = image_width;
    height = image_height;
    return true;
}
