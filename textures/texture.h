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
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    bool create(const char* name);
    void release();
    void bind();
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
