// Textures from JPEG files: one small class that owns a GL texture name and knows the
// file it came from, and the five catalogue arrays that the show binds by element.
#pragma once
#include <GL/gl.h>
#include <cstdint>

constexpr int TEXTURE_FILE_NAME_SIZE = 64;

class Texture {
public:
    char file_name[TEXTURE_FILE_NAME_SIZE];  // name given to the last create, NUL-terminated
    GLuint gl_name_plus_one;                 // GL texture name + 1; 0 = holds none
    uint32_t width;                          // pixels of the last loaded image (2 after a fallback)
    uint32_t height;

    Texture();
    // Releases the texture, in whatever GL context is current (none at exit: no effect).
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Releases any texture held, remembers the name, and makes a new GL texture with linear
    // filters and repeat wrapping, which is left BOUND. Always true.
    bool create(const char* name);
    // Deletes the GL texture, if one is held; no GL call otherwise.
    void release();
    // Binds the texture to GL_TEXTURE_2D; only for a texture that was created.
    void bind();
    // create, then decodes the JPEG file and uploads it with all mipmap levels; the texture
    // stays BOUND. A file that cannot be read or decoded becomes the 2x2 black-and-white
    // checker (width and height 2) after one line on stderr, and gives false.
    bool load_jpeg(const char* name, bool alpha_only);
};

constexpr int LOADING_TEXTURE_COUNT = 1;
constexpr int BASE_TEXTURE_COUNT = 3;
constexpr int PICTURE_TEXTURE_COUNT = 13;
constexpr int FILTER_TEXTURE_COUNT = 2;
constexpr int GREETS_TEXTURE_COUNT = 10;

extern Texture loading_texture[LOADING_TEXTURE_COUNT];
extern Texture base_textures[BASE_TEXTURE_COUNT];
extern Texture picture_textures[PICTURE_TEXTURE_COUNT];
extern Texture filter_textures[FILTER_TEXTURE_COUNT];
extern Texture greets_textures[GREETS_TEXTURE_COUNT];
