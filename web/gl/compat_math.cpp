// The web GL layer's arithmetic (see compat_math.h): GL 1.1's lighting and sphere-map
// equations term by term, in float as Mesa evaluates them, and the pixel repacking.
#include "web/gl/compat_math.h"

#include <cmath>
#include <cstring>

namespace {

// Writes the four values in order, used for every RGBA and homogeneous position the defaults below
// set.
void set4(float out[4], float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// Zeroing the whole struct first leaves every field that is not set here, including each light's
// enabled flag and the normalize flag, at zero or false. The values set afterwards are GL 1.1's
// initial lighting state.
void compat_default_lighting(CompatLighting* lighting)
{
    std::memset(lighting, 0, sizeof *lighting);
    set4(lighting->model_ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    set4(lighting->material_ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    set4(lighting->material_diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    set4(lighting->material_emission, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < COMPAT_MAX_LIGHTS; ++i) {
        CompatLight& light = lighting->lights[i];
        set4(light.ambient, 0.0f, 0.0f, 0.0f, 1.0f);
        // Only light 0 starts with white diffuse; every other light starts black, as in GL.
        const float d = i == 0 ? 1.0f : 0.0f;
        set4(light.diffuse, d, d, d, 1.0f);
        // (0, 0, 1, 0) has w = 0, so each light starts as a directional light shining along -z
        // from +z.
        set4(light.position, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

// Column-major 4x4 times column vector: element (row r, column c) sits at m[c * 4 + r], so a
// translation in m[12..14] is added only when p[3] is nonzero.
void compat_transform_point(const float m[16], const float p[4], float out[4])
{
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    }
}

// Returns false and leaves out untouched when the upper 3x3 is singular; the work is done in
// double and only the result is narrowed to float.
bool compat_normal_matrix(const float m[16], float out[9])
{
    // Upper-left 3x3, a[row][column], from the column-major 4x4.
    const double a[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // Only an exactly zero determinant is refused; a nearly singular matrix yields very large
    // entries.
    if (det == 0.0) {
        return false;
    }
    // The inverse transpose is the cofactor matrix over the determinant.
    double c[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            // Cyclic neighbour indices give each cofactor with its sign already included. For
            // example, r = 0, k = 0 gives a11 * a22 - a12 * a21.
            const int r1 = (r + 1) % 3;
            const int r2 = (r + 2) % 3;
            const int k1 = (k + 1) % 3;
            const int k2 = (k + 2) % 3;
            c[r][k] = (a[r1][k1] * a[r2][k2] - a[r1][k2] * a[r2][k1]) / det;
        }
    }
    // Column-major output: out[column * 3 + row].
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            // c holds the inverse transpose indexed [row][column], so out[k * 3 + r] stores it
            // column-major for compat_transform_normal.
            out[k * 3 + r] = static_cast<float>(c[r][k]);
        }
    }
    return true;
}

// The result is not renormalized here; compat_light_vertex does that only when normalize is set.
void compat_transform_normal(const float nm[9], const float n[3], float out[3])
{
    for (int r = 0; r < 3; ++r) {
        out[r] = nm[r] * n[0] + nm[3 + r] * n[1] + nm[6 + r] * n[2];
    }
}

// Computes emission, model ambient, and per enabled light an ambient and a diffuse term. There are
// no specular, attenuation or spotlight terms. RGB is clamped to 0..1, and alpha is the material
// diffuse alpha.
void compat_light_vertex(const CompatLighting& lighting, const float eye_position[4],
                         const float eye_normal[3], float colour_out[4])
{
    float n[3] = {eye_normal[0], eye_normal[1], eye_normal[2]};
    if (lighting.normalize) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal stays zero, so the vertex receives no diffuse light.
        if (length > 0.0f) {
            n[0] /= length;
            n[1] /= length;
            n[2] /= length;
        }
    }
    float c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = lighting.material_emission[k] +
               lighting.model_ambient[k] * lighting.material_ambient[k];
    }
    // A vertex with w = 0 is treated as w = 1 so the division below stays finite.
    const float vw = eye_position[3] != 0.0f ? eye_position[3] : 1.0f;
    for (const CompatLight& light : lighting.lights) {
        if (!light.enabled) {
            continue;
        }
        // From the vertex towards the light: the light's direction when w = 0, otherwise
        // towards its point, whatever the distance (default attenuation is none).
        float l[3];
        if (light.position[3] == 0.0f) {
            l[0] = light.position[0];
            l[1] = light.position[1];
            l[2] = light.position[2];
        } else {
            for (int k = 0; k < 3; ++k) {
                // For example, a light at (0, 0, 2, 1) and a vertex at (0, 0, -1, 1) give l = (0,
                // 0, 3).
                l[k] = light.position[k] / light.position[3] - eye_position[k] / vw;
            }
        }
        const float l_length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        float n_dot_l = 0.0f;
        if (l_length > 0.0f) {
            // Only l is normalized by this division, so a non-unit normal without normalize scales
            // the diffuse term.
            n_dot_l = (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / l_length;
        }
        // Surfaces facing away from the light keep only the ambient contribution.
        if (n_dot_l < 0.0f) {
            n_dot_l = 0.0f;
        }
        for (int k = 0; k < 3; ++k) {
            c[k] += light.ambient[k] * lighting.material_ambient[k] +
                    n_dot_l * light.diffuse[k] * lighting.material_diffuse[k];
        }
    }
    colour_out[0] = clamp01(c[0]);
    colour_out[1] = clamp01(c[1]);
    colour_out[2] = clamp01(c[2]);
    colour_out[3] = clamp01(lighting.material_diffuse[3]);
}

// For example, a vertex at (0, 0, -1) with normal (0, 0, 1) gives u = (0, 0, -1) and r = (0, 0,
// 1). Then m = 4, so s = t = 0.5.
void compat_sphere_map(const float eye_position[4], const float eye_normal[3], float st_out[2])
{
    // u: the unit vector from the eye to the vertex; r: u reflected about the normal.
    float u[3] = {eye_position[0], eye_position[1], eye_position[2]};
    const float u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (u_length > 0.0f) {
        u[0] /= u_length;
        u[1] /= u_length;
        u[2] /= u_length;
    }
    // The normal is used as given and is not normalized here.
    const float* n = eye_normal;
    const float n_dot_u = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
    const float r[3] = {u[0] - 2.0f * n[0] * n_dot_u, u[1] - 2.0f * n[1] * n_dot_u,
                        u[2] - 2.0f * n[2] * n_dot_u};
    const float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1.0f) * (r[2] + 1.0f));
    if (m == 0.0f) {
        // r = (0, 0, -1): GL leaves this single point undefined; the centre is as good as any.
        st_out[0] = 0.5f;
        st_out[1] = 0.5f;
        return;
    }
    st_out[0] = r[0] / m + 0.5f;
    st_out[1] = r[1] / m + 0.5f;
}

// For example, v = 0.5 gives floor(128.0) = 128, so the result is 128.25 / 255.
float compat_byte_exact(float v)
{
    const float c = clamp01(v);
    // round(c * 255) plus a quarter step: truncation then gives the rounded byte.
    return (std::floor(c * 255.0f + 0.5f) + 0.25f) / 255.0f;
}

// Rounds the row up to a multiple of the alignment, and any alignment of zero or less counts as 1.
// For example, width 5 at 3 bytes with alignment 4 gives 15, rounded up to 16.
size_t compat_row_bytes(int width, int pixel_bytes, int alignment)
{
    const size_t raw = static_cast<size_t>(width) * static_cast<size_t>(pixel_bytes);
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    return (raw + a - 1) / a * a;
}

// Source rows are tightly packed RGBA with no padding, while destination rows are padded to
// pack_alignment. Alpha is dropped, and padding bytes are left unwritten.
void compat_pack_rgb(const uint8_t* rgba, int width, int height, int pack_alignment,
                     uint8_t* rgb)
{
    const size_t row = compat_row_bytes(width, 3, pack_alignment);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        uint8_t* to = rgb + static_cast<size_t>(y) * row;
        for (int x = 0; x < width; ++x) {
            to[3 * x + 0] = from[4 * x + 0];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
}

// Source rows are padded to unpack_alignment, and output rows are tightly packed at 2 bytes per
// pixel.
void compat_intensity_to_luminance_alpha(const uint8_t* src, int width, int height,
                                         int source_components, int unpack_alignment,
                                         uint8_t* out)
{
    const size_t row = compat_row_bytes(width, source_components, unpack_alignment);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = src + static_cast<size_t>(y) * row;
        uint8_t* to = out + static_cast<size_t>(y) * static_cast<size_t>(width) * 2;
        for (int x = 0; x < width; ++x) {
            // The first component of each source pixel is taken as the intensity and written as
            // both luminance and alpha.
            const uint8_t i = from[static_cast<size_t>(x) * static_cast<size_t>(source_components)];
            to[2 * x + 0] = i;
            to[2 * x + 1] = i;
        }
    }
}
