// The arithmetic of the web GL layer, free of GL calls so that the desktop tests can hold
// it against Mesa: fixed-function vertex lighting, sphere-map coordinates, and the pixel
// repacking behind the intensity and RGB read-back bridges.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int COMPAT_MAX_LIGHTS = 8;

// One light in eye space, as glLightfv left it (position already through the modelview
// of the moment it was set). Attenuation and spot cut-off are GL's defaults (none).
struct CompatLight {
    bool enabled;
    float ambient[4];
    float diffuse[4];
    float position[4];  // w = 0: a direction towards the light; otherwise a point
};

// The lighting state a vertex is lit with: GL's default material (the show never sets one),
// the light model's ambient, and whether normals are rescaled to unit length (GL_NORMALIZE).
struct CompatLighting {
    float model_ambient[4];     // GL_LIGHT_MODEL_AMBIENT
    float material_ambient[4];  // GL_AMBIENT of the front material
    float material_diffuse[4];  // GL_DIFFUSE of the front material; its alpha is the lit alpha
    float material_emission[4];
    bool normalize;
    CompatLight lights[COMPAT_MAX_LIGHTS];
};

// GL's initial lighting state: light 0 white diffuse, the others black, every light at +z
// as a direction, material ambient 0.2, diffuse 0.8, light model ambient 0.2.
void compat_default_lighting(CompatLighting* lighting);

// Column-major 4x4 matrices as glGetFloatv returns them.
void compat_transform_point(const float m[16], const float p[4], float out[4]);
// The matrix that takes object normals to eye space: the inverse transpose of the upper
// left 3x3 of the modelview, column-major 3x3. Returns false for a singular matrix.
bool compat_normal_matrix(const float modelview[16], float out[9]);
void compat_transform_normal(const float normal_matrix[9], const float n[3], float out[3]);

// Colour of a lit vertex from its eye-space position and normal, clamped to [0, 1]. The
// material has no specular part (GL's default), so only ambient and diffuse terms count.
void compat_light_vertex(const CompatLighting& lighting, const float eye_position[4],
                         const float eye_normal[3], float colour_out[4]);

// GL_SPHERE_MAP texture coordinates (s, t) from the eye-space position and normal.
void compat_sphere_map(const float eye_position[4], const float eye_normal[3], float st_out[2]);

// Colour for the emulation's byte stream: it stores trunc(v * 255), Mesa rounds, so the
// value sent lands on round(v * 255) after the emulation's truncation.
float compat_byte_exact(float v);

// Bytes per row of a packed image of width pixels of pixel_bytes each under alignment.
size_t compat_row_bytes(int width, int pixel_bytes, int alignment);

// Tightly packed RGBA rows (as read from WebGL) to RGB rows under pack_alignment; padding
// bytes of the destination are left as they were, as GL leaves them.
void compat_pack_rgb(const uint8_t* rgba, int width, int height, int pack_alignment,
                     uint8_t* rgb);

// An intensity image for LUMINANCE_ALPHA: every pixel I becomes (I, I), so that texturing
// and blending see alpha = intensity. src holds source_components bytes per pixel (I is the
// first, as GL takes R) in rows under unpack_alignment; out gets width * height * 2 bytes.
void compat_intensity_to_luminance_alpha(const uint8_t* src, int width, int height,
                                         int source_components, int unpack_alignment,
                                         uint8_t* out);
