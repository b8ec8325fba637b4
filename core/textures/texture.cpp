// Textures from JPEG files: the Texture class, the five catalogue arrays, and the
// loader that has the platform read and decode a file (platform/platform.h) and uploads it
// with all mipmap levels. Anything that cannot be decoded cleanly becomes a 2x2 checker,
// and the show goes on.
#include "core/textures/texture.h"
#include "platform/platform.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Texture loading_texture[LOADING_TEXTURE_COUNT];
Texture base_textures[BASE_TEXTURE_COUNT];
Texture picture_textures[PICTURE_TEXTURE_COUNT];
Texture filter_textures[FILTER_TEXTURE_COUNT];
Texture greets_textures[GREETS_TEXTURE_COUNT];

namespace {

// Top row black then white, bottom row white then black; rows two bytes long.
const unsigned char CHECKER_PIXELS[4] = {0, 255, 255, 0};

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

// Reads and decodes the file into a new packed buffer of width x height x channels bytes,
// top row first. Returns null, after one line on stderr, for anything that did not decode
// cleanly (warnings included) or that the GL could not hold; *no_decoder is set when the
// platform's decoder itself could not start.
unsigned char* decode_jpeg_file(const char* name, bool alpha_only, uint32_t* width_out,
                                uint32_t* height_out, bool* no_decoder)
{
    *no_decoder = false;
    size_t file_size = 0;
    unsigned char* file_bytes = platform_read_file(name, &file_size);
    if (!file_bytes) {
        std::fprintf(stderr, "textures: cannot read %s\n", name ? name : "(null)");
        return nullptr;
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    char why[200] = "";
    switch (platform_decode_jpeg(file_bytes, file_size, alpha_only, max_size, &pixels, &width,
                                 &height, why, sizeof why)) {
    case PictureDecode::decoded:
        *width_out = static_cast<uint32_t>(width);
        *height_out = static_cast<uint32_t>(height);
        break;
    case PictureDecode::refused:
        std::fprintf(stderr, "textures: cannot decode %s (%s)\n", name, why);
        break;
    case PictureDecode::no_decoder:
        std::fprintf(stderr, "textures: cannot start the JPEG decoder for %s\n", name);
        *no_decoder = true;
        break;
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
    if (platform_gl_context_current()) {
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
    uint32_t image_width = 0;
    uint32_t image_height = 0;
    bool no_decoder = false;
    unsigned char* pixels = decode_jpeg_file(name, alpha_only, &image_width, &image_height,
                                             &no_decoder);
    // Without a decoder the texture stays as created, empty.
    if (no_decoder) {
        return false;
    }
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
