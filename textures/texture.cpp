#include "textures/texture.h"

Texture loading_texture[LOADING_TEXTURE_COUNT];
Texture base_textures[BASE_TEXTURE_COUNT];
Texture picture_textures[PICTURE_TEXTURE_COUNT];
Texture filter_textures[FILTER_TEXTURE_COUNT];
Texture greets_textures[GREETS_TEXTURE_COUNT];

Texture::Texture() : file_name{}, gl_name_plus_one(0), width(0), height(0) {}
Texture::~Texture() {}
bool Texture::create(const char*) { return true; }
void Texture::release() {}
void Texture::bind() {}
bool Texture::load_jpeg(const char*, bool) { return false; }
