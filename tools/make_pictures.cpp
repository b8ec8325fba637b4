// make_pictures: paints the show's 29 JPEG pictures into <show folder>/data/..., the same
// bytes on every run. Each picture is painted for the way the show draws it: logos and
// pictures that are added lie on black, masks and filters that multiply are white where
// they keep the frame, textures that tile are seamless.
#include "core/sequencer/show_files.h"
#include "tools/paint.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float PI = 3.14159265f;
constexpr int JPEG_QUALITY = 92;
constexpr const char* FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* FONT_BOLD_OBLIQUE =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
constexpr const char* FONT_PLAIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* FONT_LIGHT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";

bool text_failed = false;  // set when a font could not be loaded: the pictures would lack text

// Full-window pictures are painted in screen units, 640 by 480, whatever their pixel size:
// the show stretches every one of them over the whole window.
constexpr float SCREEN_W = 640.0f;
constexpr float SCREEN_H = 480.0f;

template <typename F>
void shade_screen(Image& image, F f)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            float sx = (static_cast<float>(x) + 0.5f) * SCREEN_W / static_cast<float>(image.width);
            float sy = (static_cast<float>(y) + 0.5f) * SCREEN_H / static_cast<float>(image.height);
            f(sx, sy, image.pixels[static_cast<size_t>(y) * image.width + x]);
        }
    }
}

// Textures are painted over u, v in [0, 1); tiling textures use periodic functions of them.
template <typename F>
void shade_uv(Image& image, F f)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(image.width);
            float v = static_cast<float>(y) / static_cast<float>(image.height);
            f(u, v, image.pixels[static_cast<size_t>(y) * image.width + x]);
        }
    }
}

float pixels_per_unit_x(const Image& image) { return static_cast<float>(image.width) / SCREEN_W; }
float pixels_per_unit_y(const Image& image) { return static_cast<float>(image.height) / SCREEN_H; }

// Text in screen units: height and centre as seen in the window.
Mask screen_text(const Image& image, const char* font, const char* text, float height, float cx,
                 float cy, float tracking = 0.0f)
{
    float kx = pixels_per_unit_x(image), ky = pixels_per_unit_y(image);
    Mask mask = make_mask(image.width, image.height);
    if (!draw_text(mask, font, text, height * ky, kx / ky, cx * kx, cy * ky, tracking * kx)) {
        text_failed = true;
    }
    return mask;
}

// The largest height up to `height` at which the text fits in `max_width` screen units.
float fit_height(const char* font, const char* text, float height, float max_width,
                 float tracking = 0.0f)
{
    float width = text_width(font, text, height, 1.0f, tracking);
    return width > max_width ? height * max_width / width : height;
}

int blur_radius(const Image& image, float screen_units)
{
    int r = static_cast<int>(std::lround(screen_units * pixels_per_unit_x(image)));
    return r < 1 ? 1 : r;
}

Mask blurred(const Mask& mask, int radius)
{
    Mask copy = mask;
    blur(copy, radius, false);
    return copy;
}

// Embossed "chrome" letters: a sky-to-ground reflection split at the middle of the band
// [top, bottom] (screen y), lit from the upper left through the blurred coverage.
void paint_chrome(Image& image, const Mask& coverage, float top, float bottom)
{
    Mask height_field = blurred(coverage, blur_radius(image, 2.5f));
    const float lx = -0.42f, ly = -0.64f, lz = 0.64f;
    for (int y = 1; y + 1 < image.height; ++y) {
        for (int x = 1; x + 1 < image.width; ++x) {
            size_t i = static_cast<size_t>(y) * image.width + x;
            float c = coverage.values[i];
            if (c <= 0.0f) {
                continue;
            }
            const std::vector<float>& h = height_field.values;
            float gx = h[i + 1] - h[i - 1];
            float gy = h[i + image.width] - h[i - image.width];
            float nx = -gx * 4.0f, ny = -gy * 4.0f, nz = 1.0f;
            float n = std::sqrt(nx * nx + ny * ny + nz * nz);
            float diffuse = std::fmax(0.0f, (nx * lx + ny * ly + nz * lz) / n);
            float specular = std::pow(diffuse, 28.0f);
            float sy = (static_cast<float>(y) + 0.5f) / pixels_per_unit_y(image);
            float v = clamp01((sy - top) / (bottom - top));
            Rgb base = v < 0.5f ? mix(Rgb{0.18f, 0.36f, 0.85f}, Rgb{0.92f, 0.96f, 1.0f}, std::pow(v / 0.5f, 1.6f))
                                : mix(Rgb{0.30f, 0.14f, 0.06f}, Rgb{1.0f, 0.80f, 0.42f}, (v - 0.5f) / 0.5f);
            Rgb lit = add(scale(base, 0.45f + 0.7f * diffuse), scale(Rgb{1, 1, 1}, 0.9f * specular));
            image.pixels[i] = mix(image.pixels[i], lit, c);
        }
    }
}

// Fills letters with a colour ramp from top to bottom (screen y) and adds a soft glow.
void paint_glowing_text(Image& image, const Mask& coverage, float top, float bottom, Rgb top_colour,
                        Rgb bottom_colour, Rgb glow_colour, float glow_units)
{
    add_masked(image, blurred(coverage, blur_radius(image, glow_units)), glow_colour);
    float ky = pixels_per_unit_y(image);
    for (int y = 0; y < image.height; ++y) {
        float sy = (static_cast<float>(y) + 0.5f) / ky;
        Rgb colour = mix(top_colour, bottom_colour, clamp01((sy - top) / (bottom - top)));
        for (int x = 0; x < image.width; ++x) {
            size_t i = static_cast<size_t>(y) * image.width + x;
            image.pixels[i] = mix(image.pixels[i], colour, coverage.values[i]);
        }
    }
}

// A mask for a logo: black over the logo's body (its letters and lines, not its glow),
// grown by `margin` screen units, white elsewhere. Multiplied into the frame before the logo
// is added, it leaves the logo on black with a dark rim; the glow falls on the scene.
void paint_mask_of(Image& mask_image, const Mask& body, float margin)
{
    Mask dark = grow(body, blur_radius(mask_image, margin));
    for (size_t i = 0; i < mask_image.pixels.size(); ++i) {
        float keep = 1.0f - dark.values[i];
        mask_image.pixels[i] = {keep, keep, keep};
    }
}

void merge_into(Mask& body, const Mask& part)
{
    for (size_t i = 0; i < body.values.size(); ++i) {
        body.values[i] = std::fmax(body.values[i], part.values[i]);
    }
}

// --- The pictures ---------------------------------------------------------------------

// Loading screen: shown at full colour while the other pictures are decoded.
void paint_load(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float v = sy / SCREEN_H;
        float dx = (sx - 320.0f) / 320.0f, dy = (sy - 240.0f) / 240.0f;
        float vignette = 1.0f - 0.5f * (dx * dx + dy * dy);
        p = scale(mix(Rgb{0.02f, 0.03f, 0.10f}, Rgb{0.08f, 0.02f, 0.14f}, v), vignette);
    });
    Mask word = screen_text(image, FONT_BOLD, "LOADING", 52.0f, 320.0f, 232.0f, 14.0f);
    paint_glowing_text(image, word, 205.0f, 260.0f, {1.0f, 1.0f, 1.0f}, {0.55f, 0.75f, 1.0f},
                       {0.10f, 0.25f, 0.60f}, 10.0f);
    Mask by = screen_text(image, FONT_LIGHT, "qorvel", 20.0f, 320.0f, 180.0f, 6.0f);
    add_masked(image, by, {0.55f, 0.60f, 0.80f});
    // An empty progress bar, thin lines only.
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        bool inside_x = sx > 200.0f && sx < 440.0f;
        bool frame = inside_x && (std::fabs(sy - 286.0f) < 0.8f || std::fabs(sy - 298.0f) < 0.8f);
        bool ends = (std::fabs(sx - 200.0f) < 0.8f || std::fabs(sx - 440.0f) < 0.8f) && sy > 286.0f &&
                    sy < 298.0f;
        if (frame || ends) {
            p = {0.45f, 0.55f, 0.85f};
        } else if (sx > 203.0f && sx < 236.0f && sy > 289.0f && sy < 295.0f) {
            p = {0.75f, 0.85f, 1.0f};
        }
    });
}

// Scroll-plane texture, seen only as a small blurred picture: bold rings and bars, hard
// contrast, repeating in both directions (the plane is two sheets one above the other).
void paint_default(Image& image)
{
    shade_uv(image, [](float u, float v, Rgb& p) {
        // Distance to the nearest of a 2x2 lattice of ring centres, wrapped.
        float cu = u * 2.0f - std::floor(u * 2.0f) - 0.5f;
        float cv = v * 2.0f - std::floor(v * 2.0f) - 0.5f;
        float r = std::sqrt(cu * cu + cv * cv);
        float ring = smoothstep(0.035f, 0.0f, std::fabs(r - 0.33f)) + smoothstep(0.03f, 0.0f, std::fabs(r - 0.18f));
        float core = smoothstep(0.09f, 0.05f, r);
        float bar_u = smoothstep(0.03f, 0.0f, std::fabs(u - std::floor(u + 0.5f)));
        float bar_v = smoothstep(0.03f, 0.0f, std::fabs(v - 0.5f));
        float diagonal = std::sin((u + v) * 2.0f * PI * 4.0f);
        float stripes = smoothstep(0.6f, 0.8f, diagonal);
        Rgb base = mix(Rgb{0.03f, 0.02f, 0.18f}, Rgb{0.10f, 0.02f, 0.30f}, stripes);
        p = base;
        p = add(p, scale(Rgb{1.0f, 0.62f, 0.10f}, clamp01(ring)));
        p = add(p, scale(Rgb{1.0f, 1.0f, 0.85f}, core));
        p = add(p, scale(Rgb{0.10f, 0.85f, 1.0f}, clamp01(bar_u + bar_v)));
    });
}

// Land map: the terrain's texture after the wide view begins (one copy per 10x10 cell, so it
// tiles), and the sphere map that lights the inside of the tube.
void paint_land(Image& image)
{
    shade_uv(image, [](float u, float v, Rgb& p) {
        float h = fractal_noise(u * 4.0f, v * 4.0f, 4, 6, 11);
        float detail = fractal_noise(u * 32.0f, v * 32.0f, 32, 3, 12);
        h = clamp01((h - 0.5f) * 1.8f + 0.5f);
        Rgb water_deep{0.02f, 0.10f, 0.35f}, water{0.05f, 0.35f, 0.70f}, sand{0.85f, 0.75f, 0.45f};
        Rgb grass{0.20f, 0.55f, 0.18f}, rock{0.45f, 0.38f, 0.30f}, snow{0.95f, 0.97f, 1.0f};
        Rgb c;
        if (h < 0.42f) {
            c = mix(water_deep, water, h / 0.42f);
        } else if (h < 0.47f) {
            c = mix(water, sand, (h - 0.42f) / 0.05f);
        } else if (h < 0.62f) {
            c = mix(sand, grass, smoothstep(0.47f, 0.53f, h));
        } else if (h < 0.78f) {
            c = mix(grass, rock, (h - 0.62f) / 0.16f);
        } else {
            c = mix(rock, snow, smoothstep(0.80f, 0.86f, h));
        }
        // Height lines, as on a map, give the tube's reflection crisp streaks.
        float contour = std::fabs(std::fmod(h * 14.0f, 1.0f) - 0.5f);
        float line = h > 0.47f ? smoothstep(0.44f, 0.5f, contour) * 0.35f : 0.0f;
        p = scale(c, (0.75f + 0.5f * detail) * (1.0f - line));
    });
}

// Landscape texture of the first act: one copy per 10x10 terrain cell, seamless, with a
// glowing seam along the cell's border so the grid of cells reads as a wire landscape.
void paint_landskap(Image& image)
{
    shade_uv(image, [](float u, float v, Rgb& p) {
        float n = fractal_noise(u * 8.0f, v * 8.0f, 8, 5, 21);
        float streak = fractal_noise(u * 2.0f, v * 16.0f, 2, 3, 22);
        float grain = fractal_noise(u * 64.0f, v * 64.0f, 64, 2, 23);
        Rgb low{0.04f, 0.18f, 0.20f}, high{0.40f, 0.66f, 0.28f};
        Rgb c = mix(low, high, clamp01(n * 1.7f - 0.35f));
        c = scale(c, (0.8f + 0.4f * streak) * (0.7f + 0.6f * grain));
        float du = std::fmin(u, 1.0f - u), dv = std::fmin(v, 1.0f - v);
        float edge = std::fmin(du, dv);
        float line = smoothstep(0.018f, 0.004f, edge);
        float halo = smoothstep(0.08f, 0.0f, edge) * 0.35f;
        p = add(c, scale(Rgb{1.0f, 0.78f, 0.30f}, line + halo));
    });
}

// First wave-grid sheet: op-art diamonds, hard-edged, magenta and white.
void paint_thing4(Image& image)
{
    shade_uv(image, [](float u, float v, Rgb& p) {
        float x = u - 0.5f, y = v - 0.5f;
        float d = std::fabs(x) + std::fabs(y);
        float band = std::sin(d * 2.0f * PI * 7.0f);
        float twist = std::sin((x - y) * 2.0f * PI * 3.0f);
        float on = smoothstep(-0.15f, 0.15f, band);
        Rgb a{0.06f, 0.0f, 0.12f}, b{1.0f, 0.25f, 0.75f};
        Rgb c = mix(a, b, on);
        c = add(c, scale(Rgb{1.0f, 1.0f, 1.0f}, smoothstep(0.85f, 0.98f, band * twist) * 0.8f));
        p = c;
    });
}

// Second wave-grid sheet: a sunburst of spokes around a bright disc, cyan and blue.
void paint_thing4b(Image& image)
{
    shade_uv(image, [](float u, float v, Rgb& p) {
        float x = u - 0.5f, y = v - 0.5f;
        float r = std::sqrt(x * x + y * y);
        float angle = std::atan2(y, x);
        float spokes = smoothstep(-0.2f, 0.2f, std::sin(angle * 12.0f + r * 10.0f));
        float rings = smoothstep(0.7f, 0.9f, std::sin(r * 2.0f * PI * 5.0f));
        Rgb c = mix(Rgb{0.0f, 0.04f, 0.18f}, Rgb{0.05f, 0.75f, 1.0f}, spokes);
        c = add(c, scale(Rgb{0.9f, 1.0f, 1.0f}, rings * 0.7f));
        c = add(c, scale(Rgb{1.0f, 1.0f, 0.9f}, smoothstep(0.12f, 0.07f, r)));
        p = c;
    });
}

// The author logo, "QORVEL", in chrome letters on black with a blue glow.
void paint_qorvel_logo(Image& image, Mask& body)
{
    float height = fit_height(FONT_BOLD, "QORVEL", 118.0f, 560.0f, 6.0f);
    Mask letters = screen_text(image, FONT_BOLD, "QORVEL", height, 320.0f, 225.0f, 6.0f);
    add_masked(image, blurred(letters, blur_radius(image, 14.0f)), {0.15f, 0.30f, 0.85f});
    paint_chrome(image, letters, 225.0f - height * 0.40f, 225.0f + height * 0.40f);
    Mask line = make_mask(image.width, image.height);
    shade_screen(image, [&](float sx, float sy, Rgb&) {
        int x = static_cast<int>(sx * pixels_per_unit_x(image));
        int y = static_cast<int>(sy * pixels_per_unit_y(image));
        float fade = smoothstep(250.0f, 120.0f, std::fabs(sx - 320.0f));
        line.values[static_cast<size_t>(y) * image.width + x] =
            smoothstep(1.6f, 0.4f, std::fabs(sy - 292.0f)) * fade;
    });
    add_masked(image, line, {0.55f, 0.75f, 1.0f});
    Mask tag = screen_text(image, FONT_LIGHT, "presents", 24.0f, 320.0f, 318.0f, 10.0f);
    add_masked(image, tag, {0.80f, 0.85f, 1.0f});
    body = letters;
    merge_into(body, line);
    merge_into(body, tag);
}

void paint_qorvel(Image& image)
{
    Mask body;
    paint_qorvel_logo(image, body);
}

void paint_qorvel_mask(Image& image)
{
    Image logo = make_image(image.width, image.height, {0, 0, 0});
    Mask body;
    paint_qorvel_logo(logo, body);
    paint_mask_of(image, body, 7.0f);
}

// The event logo: a glowing ring badge with "ZOLT" across it and a line beneath.
void paint_zolt_logo(Image& image, Mask& body)
{
    const float cx = 320.0f, cy = 225.0f;
    Mask ring = make_mask(image.width, image.height);
    Mask ring_glow = make_mask(image.width, image.height);
    shade_screen(image, [&](float sx, float sy, Rgb&) {
        int x = static_cast<int>(sx * pixels_per_unit_x(image));
        int y = static_cast<int>(sy * pixels_per_unit_y(image));
        float r = std::sqrt((sx - cx) * (sx - cx) + (sy - cy) * (sy - cy));
        size_t i = static_cast<size_t>(y) * image.width + x;
        ring.values[i] = smoothstep(9.0f, 7.0f, std::fabs(r - 150.0f));
        ring_glow.values[i] = smoothstep(2.0f, 0.5f, std::fabs(r - 132.0f)) * 0.8f;
    });
    add_masked(image, blurred(ring, blur_radius(image, 12.0f)), {0.55f, 0.10f, 0.55f});
    // The ring's colour turns around the circle, magenta to cyan.
    shade_screen(image, [&](float sx, float sy, Rgb& p) {
        int x = static_cast<int>(sx * pixels_per_unit_x(image));
        int y = static_cast<int>(sy * pixels_per_unit_y(image));
        size_t i = static_cast<size_t>(y) * image.width + x;
        float a = std::atan2(sy - cy, sx - cx);
        Rgb c = mix(Rgb{1.0f, 0.2f, 0.75f}, Rgb{0.2f, 0.9f, 1.0f}, 0.5f + 0.5f * std::sin(a));
        p = mix(p, c, ring.values[i]);
        p = add(p, scale(Rgb{0.4f, 0.5f, 0.9f}, ring_glow.values[i]));
    });
    float height = fit_height(FONT_BOLD_OBLIQUE, "ZOLT", 150.0f, 470.0f, 4.0f);
    Mask word = screen_text(image, FONT_BOLD_OBLIQUE, "ZOLT", height, cx, cy, 4.0f);
    // A dark outline keeps the letters readable where they cross the ring.
    Mask outline = grow(word, blur_radius(image, 6.0f));
    cover_masked(image, outline, {0.0f, 0.0f, 0.0f});
    paint_glowing_text(image, word, cy - height * 0.38f, cy + height * 0.38f, {1.0f, 0.95f, 0.45f},
                       {1.0f, 0.38f, 0.05f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    Mask sub = screen_text(image, FONT_BOLD, "THE DEMOPARTY", 20.0f, cx, 400.0f, 12.0f);
    add_masked(image, blurred(sub, blur_radius(image, 5.0f)), {0.3f, 0.5f, 0.9f});
    add_masked(image, sub, {0.85f, 0.92f, 1.0f});
    body = outline;
    merge_into(body, ring);
    merge_into(body, ring_glow);
    merge_into(body, sub);
}

void paint_zolt(Image& image)
{
    Mask body;
    paint_zolt_logo(image, body);
}

void paint_zolt_mask(Image& image)
{
    Image logo = make_image(image.width, image.height, {0, 0, 0});
    Mask body;
    paint_zolt_logo(logo, body);
    paint_mask_of(image, body, 7.0f);
}

// Height of an imagined face, for the contour portrait: a head with brow, nose, cheeks, lips.
float face_height(float x, float y)
{
    auto bump = [](float px, float py, float cx, float cy, float rx, float ry) {
        float dx = (px - cx) / rx, dy = (py - cy) / ry;
        return std::exp(-(dx * dx + dy * dy));
    };
    float head = bump(x, y, 0.0f, -0.05f, 0.62f, 0.85f);
    float h = head * 1.0f;
    h += 0.30f * bump(x, y, 0.0f, -0.30f, 0.45f, 0.10f);                                   // brow
    h -= 0.22f * (bump(x, y, -0.23f, -0.15f, 0.13f, 0.08f) + bump(x, y, 0.23f, -0.15f, 0.13f, 0.08f));
    h += 0.35f * bump(x, y, 0.0f, 0.05f, 0.06f, 0.22f);                                    // nose
    h += 0.18f * (bump(x, y, -0.30f, 0.12f, 0.14f, 0.14f) + bump(x, y, 0.30f, 0.12f, 0.14f, 0.14f));
    h += 0.16f * bump(x, y, 0.0f, 0.38f, 0.16f, 0.05f);                                    // lips
    h += 0.12f * bump(x, y, 0.0f, 0.62f, 0.18f, 0.10f);                                    // chin
    return h;
}

// "zeziv": an abstract portrait drawn as glowing height lines of a face, added over the
// wide landscape view.
void paint_zeziv(Image& image)
{
    Mask lines = make_mask(image.width, image.height);
    std::vector<Rgb> tint(image.pixels.size());
    shade_screen(image, [&](float sx, float sy, Rgb&) {
        int x = static_cast<int>(sx * pixels_per_unit_x(image));
        int y = static_cast<int>(sy * pixels_per_unit_y(image));
        size_t i = static_cast<size_t>(y) * image.width + x;
        float fx = (sx - 320.0f) / 175.0f, fy = (sy - 245.0f) / 175.0f;
        float h = face_height(fx, fy);
        // Line width in height units from the local slope keeps every line equally thin.
        float hx = face_height(fx + 0.002f, fy) - h, hy = face_height(fx, fy + 0.002f) - h;
        float slope = std::sqrt(hx * hx + hy * hy) / 0.002f + 0.05f;
        float k = h * 16.0f;
        float d = std::fabs(k - std::floor(k + 0.5f)) / (16.0f * slope);
        float edge = smoothstep(0.08f, 0.22f, h);
        lines.values[i] = smoothstep(0.010f, 0.003f, d) * edge;
        tint[i] = mix(Rgb{0.15f, 0.35f, 1.0f}, Rgb{1.0f, 0.70f, 0.30f}, smoothstep(0.3f, 1.1f, h));
    });
    Mask glow = blurred(lines, blur_radius(image, 6.0f));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = add(scale(tint[i], lines.values[i]), scale(tint[i], glow.values[i] * 1.2f));
    }
    // Two bright eyes in the hollows.
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        for (float ex : {-0.23f, 0.23f}) {
            float dx = (sx - (320.0f + ex * 175.0f)) / 14.0f, dy = (sy - (245.0f - 0.15f * 175.0f)) / 6.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            p = add(p, scale(Rgb{0.8f, 0.95f, 1.0f}, smoothstep(1.0f, 0.3f, d) + 0.3f * std::exp(-d * d * 0.3f)));
        }
    });
}

// Added over the cube lattice: a dark frame with letterbox bands, glowing edges and corner
// marks; black in the middle so the lattice shows through. It is added at full flash
// strength just after the cut, so it stays dim.
void paint_demobilde1(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float band = sy < 60.0f || sy > 420.0f ? 1.0f : 0.0f;
        float shade = band * (0.10f + 0.10f * std::fabs(sx - 320.0f) / 320.0f);
        Rgb c = scale(Rgb{0.25f, 0.45f, 1.0f}, shade);
        float edge = smoothstep(1.8f, 0.3f, std::fabs(sy - 60.0f)) + smoothstep(1.8f, 0.3f, std::fabs(sy - 420.0f));
        float edge_glow = std::exp(-std::fabs(sy - 60.0f) * 0.12f) + std::exp(-std::fabs(sy - 420.0f) * 0.12f);
        c = add(c, scale(Rgb{0.50f, 0.75f, 1.0f}, edge * 0.8f));
        c = add(c, scale(Rgb{0.10f, 0.20f, 0.50f}, edge_glow * 0.5f));
        // Corner marks inside the picture area.
        auto corner = [&](float cx, float cy, float dx, float dy) {
            float along_x = (sx - cx) * dx, along_y = (sy - cy) * dy;
            bool arm_x = along_x >= 0.0f && along_x < 40.0f && std::fabs(sy - cy) < 1.2f;
            bool arm_y = along_y >= 0.0f && along_y < 40.0f && std::fabs(sx - cx) < 1.2f;
            return arm_x || arm_y ? 1.0f : 0.0f;
        };
        float marks = corner(24.0f, 76.0f, 1, 1) + corner(616.0f, 76.0f, -1, 1) + corner(24.0f, 404.0f, 1, -1) +
                      corner(616.0f, 404.0f, -1, -1);
        c = add(c, scale(Rgb{0.55f, 0.70f, 0.95f}, clamp01(marks) * 0.6f));
        p = c;
    });
    Mask name = screen_text(image, FONT_LIGHT, "QORVEL", 18.0f, 560.0f, 440.0f, 8.0f);
    add_masked(image, name, {0.55f, 0.70f, 1.0f});
    Mask title = screen_text(image, FONT_LIGHT, "LATTICE", 18.0f, 80.0f, 40.0f, 8.0f);
    add_masked(image, title, {0.55f, 0.70f, 1.0f});
}

// Cubic Bezier point.
void bezier(const float* px, const float* py, float t, float& x, float& y)
{
    float s = 1.0f - t;
    x = s * s * s * px[0] + 3 * s * s * t * px[1] + 3 * s * t * t * px[2] + t * t * t * px[3];
    y = s * s * s * py[0] + 3 * s * s * t * py[1] + 3 * s * t * t * py[2] + t * t * t * py[3];
}

// Texture of the quad chain's squares, added over the scene: glowing curves on black in a
// thin frame.
void paint_splines(Image& image)
{
    constexpr int CURVE_COUNT = 5;
    const float curves_x[CURVE_COUNT][4] = {{0.05f, 0.30f, 0.70f, 0.95f}, {0.05f, 0.60f, 0.20f, 0.95f},
                                            {0.10f, 0.90f, 0.90f, 0.10f}, {0.50f, 0.00f, 1.00f, 0.50f},
                                            {0.05f, 0.50f, 0.50f, 0.95f}};
    const float curves_y[CURVE_COUNT][4] = {{0.50f, 0.00f, 1.00f, 0.50f}, {0.05f, 0.40f, 0.90f, 0.95f},
                                            {0.10f, 0.20f, 0.80f, 0.90f}, {0.05f, 0.50f, 0.50f, 0.95f},
                                            {0.95f, 0.10f, 0.90f, 0.05f}};
    const float w = static_cast<float>(image.width);
    for (int c = 0; c < CURVE_COUNT; ++c) {
        Mask curve = make_mask(image.width, image.height);
        for (int s = 0; s <= 2000; ++s) {
            float x, y;
            bezier(curves_x[c], curves_y[c], static_cast<float>(s) / 2000.0f, x, y);
            int cx = static_cast<int>(x * w), cy = static_cast<int>(y * w);
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    int px = cx + dx, py = cy + dy;
                    if (px < 0 || py < 0 || px >= image.width || py >= image.height) {
                        continue;
                    }
                    float fx = static_cast<float>(px) + 0.5f - x * w, fy = static_cast<float>(py) + 0.5f - y * w;
                    float cover = smoothstep(1.6f, 0.6f, std::sqrt(fx * fx + fy * fy));
                    float& v = curve.values[static_cast<size_t>(py) * image.width + px];
                    v = std::fmax(v, cover);
                }
            }
        }
        Rgb colour = mix(hue(0.08f + 0.19f * static_cast<float>(c)), Rgb{1, 1, 1}, 0.25f);
        add_masked(image, blurred(curve, 5), scale(colour, 1.4f));
        add_masked(image, curve, colour);
    }
    shade_uv(image, [](float u, float v, Rgb& p) {
        float edge = std::fmin(std::fmin(u, 1.0f - u), std::fmin(v, 1.0f - v));
        p = add(p, scale(Rgb{0.7f, 0.85f, 1.0f}, smoothstep(0.016f, 0.006f, edge)));
    });
}

// The still picture of the break: it replaces the frame. A synthwave sunset: striped sun,
// mountain ridges and a glowing grid floor.
void paint_demobilde5(Image& image)
{
    const float horizon = 300.0f;
    shade_screen(image, [&](float sx, float sy, Rgb& p) {
        if (sy < horizon) {
            float v = sy / horizon;
            Rgb sky = v < 0.6f ? mix(Rgb{0.03f, 0.01f, 0.12f}, Rgb{0.35f, 0.05f, 0.45f}, v / 0.6f)
                               : mix(Rgb{0.35f, 0.05f, 0.45f}, Rgb{1.0f, 0.45f, 0.30f}, (v - 0.6f) / 0.4f);
            // Stars in the upper sky.
            float star = hash01(static_cast<int>(sx), static_cast<int>(sy), 51);
            sky = add(sky, scale(Rgb{1, 1, 1}, smoothstep(0.9975f, 1.0f, star) * (1.0f - v)));
            // The sun, cut by horizontal stripes that widen toward the horizon.
            float dx = sx - 320.0f, dy = sy - 215.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            float sun = smoothstep(111.0f, 109.0f, r);
            float cut_width = clamp01((sy - 200.0f) / 100.0f) * 0.45f;
            float stripe = std::fmod(sy, 14.0f) / 14.0f;
            if (sy > 200.0f && stripe < cut_width) {
                sun = 0.0f;
            }
            Rgb sun_colour = mix(Rgb{1.0f, 0.95f, 0.45f}, Rgb{1.0f, 0.25f, 0.50f}, clamp01((sy - 110.0f) / 210.0f));
            sky = mix(sky, sun_colour, sun);
            sky = add(sky, scale(Rgb{0.8f, 0.25f, 0.35f}, std::exp(-r / 90.0f) * 0.35f * (1.0f - sun)));
            // Two mountain ridges, the nearer one darker.
            float far_ridge = horizon - 30.0f - 55.0f * fractal_noise(sx / 90.0f, 0.5f, 0, 4, 61);
            float near_ridge = horizon - 5.0f - 45.0f * fractal_noise(sx / 60.0f + 7.0f, 1.5f, 0, 4, 62);
            if (sy > far_ridge) {
                sky = mix(Rgb{0.20f, 0.05f, 0.30f}, sky, 0.25f);
                sky = add(sky, scale(Rgb{1.0f, 0.4f, 0.8f}, smoothstep(1.5f, 0.0f, sy - far_ridge) * 0.8f));
            }
            if (sy > near_ridge) {
                sky = {0.06f, 0.01f, 0.10f};
                sky = add(sky, scale(Rgb{0.3f, 0.8f, 1.0f}, smoothstep(1.5f, 0.0f, sy - near_ridge) * 0.9f));
            }
            p = sky;
        } else {
            // Floor: a perspective grid receding to the horizon.
            float depth = 60.0f / (sy - horizon + 0.5f);  // distance, in grid units
            float gx = (sx - 320.0f) * depth / 60.0f;
            float gz = depth * 4.0f;
            float fade = clamp01((sy - horizon) / 180.0f);
            float line_x = std::fabs(gx - std::floor(gx + 0.5f));
            float line_z = std::fabs(gz - std::floor(gz + 0.5f));
            float width_x = 0.02f * depth + 0.01f;
            float width_z = 0.06f * depth;
            float grid = std::fmax(smoothstep(width_x, width_x * 0.3f, line_x), smoothstep(width_z, width_z * 0.3f, line_z));
            Rgb floor = mix(Rgb{0.12f, 0.02f, 0.18f}, Rgb{0.02f, 0.0f, 0.06f}, fade);
            Rgb line = mix(Rgb{1.0f, 0.45f, 0.70f}, Rgb{0.3f, 0.9f, 1.0f}, fade);
            p = mix(floor, line, grid * (0.4f + 0.6f * fade));
            // The sun's reflection just below the horizon.
            float dx = (sx - 320.0f) / 110.0f;
            p = add(p, scale(Rgb{0.9f, 0.3f, 0.4f}, std::exp(-dx * dx * 2.0f) * std::exp(-(sy - horizon) / 25.0f) * 0.6f));
        }
    });
}

// Added under the particles: soft beams fanning up from the fountain's source at the
// bottom of the window, a glow at the source, dark elsewhere.
void paint_lightpic(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float dx = sx - 320.0f, dy = 500.0f - sy;
        float r = std::sqrt(dx * dx + dy * dy);
        float angle = std::atan2(dx, dy);
        float beams = 0.0f;
        for (int b = 0; b < 7; ++b) {
            float a = (static_cast<float>(b) - 3.0f) * 0.22f;
            float width = 0.035f + 0.01f * static_cast<float>(b % 3);
            beams += std::exp(-(angle - a) * (angle - a) / (width * width)) * (0.5f + 0.5f * hash01(b, 0, 71));
        }
        float fall = std::exp(-r / 380.0f);
        Rgb warm{1.0f, 0.65f, 0.30f}, cool{0.35f, 0.45f, 1.0f};
        Rgb c = scale(mix(warm, cool, clamp01(r / 500.0f)), beams * fall * 0.45f);
        c = add(c, scale(Rgb{1.0f, 0.85f, 0.6f}, std::exp(-r / 60.0f) * 0.9f));
        c = add(c, scale(Rgb{0.05f, 0.04f, 0.12f}, 1.0f - sy / SCREEN_H));
        p = c;
    });
}

// Added over the blurred lattice: thin steel rings around the centre, dark at the centre
// and at the corners, with a faint scan texture.
void paint_gs5(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float dx = sx - 320.0f, dy = sy - 240.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        float ring = 0.0f;
        for (int k = 1; k <= 6; ++k) {
            float radius = 40.0f * static_cast<float>(k) + 8.0f * static_cast<float>(k * k) * 0.5f;
            ring += smoothstep(2.0f, 0.4f, std::fabs(r - radius)) * (0.45f + 0.1f * static_cast<float>(k));
        }
        float angle = std::atan2(dy, dx);
        float ticks = smoothstep(0.9f, 0.98f, std::cos(angle * 48.0f)) * smoothstep(4.0f, 0.0f, std::fabs(r - 210.0f));
        float centre = smoothstep(60.0f, 200.0f, r);
        float corners = smoothstep(420.0f, 300.0f, r);
        float scan = 0.85f + 0.15f * std::sin(sy * PI * 0.5f);
        Rgb steel{0.55f, 0.65f, 0.80f};
        p = scale(steel, (clamp01(ring) + ticks * 0.6f) * centre * corners * scan);
        p = add(p, scale(Rgb{0.08f, 0.10f, 0.16f}, centre * corners * 0.6f));
    });
}

// Credits, added over a cleared frame with the quad spiral on top.
void paint_credits(Image& image)
{
    shade_screen(image, [](float, float sy, Rgb& p) {
        float band = std::exp(-std::fabs(sy - 240.0f) / 200.0f);
        p = scale(Rgb{0.03f, 0.03f, 0.09f}, band);
    });
    Mask title = screen_text(image, FONT_BOLD, "QORVEL", 44.0f, 320.0f, 70.0f, 14.0f);
    add_masked(image, blurred(title, blur_radius(image, 8.0f)), {0.20f, 0.30f, 0.80f});
    add_masked(image, title, {0.90f, 0.95f, 1.0f});
    struct Line {
        const char* role;
        float y;
        Rgb colour;
    };
    const Line lines[] = {{"code", 170.0f, {0.3f, 0.9f, 1.0f}},
                          {"music", 255.0f, {1.0f, 0.5f, 0.8f}},
                          {"graphics", 340.0f, {1.0f, 0.8f, 0.35f}}};
    for (const Line& line : lines) {
        Mask role = screen_text(image, FONT_LIGHT, line.role, 22.0f, 320.0f, line.y - 22.0f, 8.0f);
        add_masked(image, role, line.colour);
        Mask name = screen_text(image, FONT_BOLD, "Qorvel", 34.0f, 320.0f, line.y + 14.0f, 2.0f);
        add_masked(image, blurred(name, blur_radius(image, 6.0f)), scale(line.colour, 0.5f));
        add_masked(image, name, {0.95f, 0.95f, 1.0f});
    }
    Mask thanks = screen_text(image, FONT_PLAIN, "thank you for watching", 16.0f, 320.0f, 430.0f, 3.0f);
    add_masked(image, thanks, {0.6f, 0.65f, 0.8f});
}

// Filter of the first act, multiplied over the landscape: white in the middle, a soft
// vignette, cool at the top and warm at the bottom, faint scan lines.
void paint_filter0(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float dx = (sx - 320.0f) / 320.0f, dy = (sy - 240.0f) / 240.0f;
        float vignette = 1.0f - 0.45f * smoothstep(0.25f, 2.0f, dx * dx + dy * dy);
        Rgb tint = mix(Rgb{0.86f, 0.92f, 1.0f}, Rgb{1.0f, 0.94f, 0.84f}, sy / SCREEN_H);
        float scan = 0.94f + 0.06f * std::cos(sy * PI * 0.5f);
        p = scale(tint, vignette * scan);
    });
}

// Filter of the wide view, multiplied over the landscape: light all over, with the outline
// of two great eyes watching from above and a dark rim.
void paint_eyes(Image& image)
{
    shade_screen(image, [](float sx, float sy, Rgb& p) {
        float dx = (sx - 320.0f) / 320.0f, dy = (sy - 240.0f) / 240.0f;
        float vignette = 1.0f - 0.40f * smoothstep(0.3f, 2.0f, dx * dx + dy * dy);
        float darken = 0.0f;
        for (float ex : {190.0f, 450.0f}) {
            // An almond: the overlap of two circles offset up and down.
            float x = sx - ex, y = sy - 170.0f;
            float upper = std::sqrt(x * x + (y - 70.0f) * (y - 70.0f)) - 120.0f;
            float lower = std::sqrt(x * x + (y + 70.0f) * (y + 70.0f)) - 120.0f;
            float almond = std::fmax(upper, lower);
            float r = std::sqrt(x * x + y * y);
            darken += smoothstep(3.0f, 0.5f, std::fabs(almond)) * 0.45f;
            darken += smoothstep(3.0f, 0.5f, std::fabs(r - 34.0f)) * 0.30f * (almond < 0.0f ? 1.0f : 0.0f);
            darken += smoothstep(14.0f, 10.0f, r) * 0.40f;
            darken += smoothstep(12.0f, 0.0f, std::fabs(almond)) * 0.10f;
        }
        Rgb tint = mix(Rgb{0.92f, 0.95f, 1.0f}, Rgb{0.85f, 0.90f, 1.0f}, sy / SCREEN_H);
        p = scale(tint, vignette * (1.0f - clamp01(darken)));
    });
}

// One greets logo: "greetings to" and the greeted, added over the blurred wave grids.
void paint_greets(Image& image, const char* whom, float colour_hue)
{
    shade_screen(image, [](float, float, Rgb& p) { p = {0, 0, 0}; });
    Mask lead = screen_text(image, FONT_LIGHT, "greetings to", 30.0f, 320.0f, 165.0f, 8.0f);
    add_masked(image, lead, {0.75f, 0.80f, 0.95f});
    float height = fit_height(FONT_BOLD, whom, 88.0f, 560.0f, 3.0f);
    Mask word = screen_text(image, FONT_BOLD, whom, height, 320.0f, 250.0f, 3.0f);
    Rgb top = mix(hue(colour_hue), Rgb{1, 1, 1}, 0.55f);
    Rgb bottom = hue(colour_hue + 0.08f);
    paint_glowing_text(image, word, 250.0f - height * 0.38f, 250.0f + height * 0.38f, top, bottom,
                       scale(hue(colour_hue), 0.7f), 12.0f);
    Mask rule = make_mask(image.width, image.height);
    shade_screen(image, [&](float sx, float sy, Rgb&) {
        int x = static_cast<int>(sx * pixels_per_unit_x(image));
        int y = static_cast<int>(sy * pixels_per_unit_y(image));
        rule.values[static_cast<size_t>(y) * image.width + x] =
            smoothstep(2.2f, 0.6f, std::fabs(sy - 320.0f)) * smoothstep(220.0f, 60.0f, std::fabs(sx - 320.0f));
    });
    add_masked(image, rule, scale(hue(colour_hue), 0.9f));
}

// --- The catalogue of recipes ---------------------------------------------------------

struct Recipe {
    const char* file;
    int width;   // pixels
    int height;  // pixels
    void (*paint)(Image&);
    const char* greeted;  // greets only: the word(s) on the logo
    float colour_hue;     // greets only: 0..1 around the colour wheel
};

constexpr int RECIPE_COUNT = 29;
const Recipe RECIPES[RECIPE_COUNT] = {
    {"data/load.jpg", 640, 480, paint_load, nullptr, 0},
    {"data/default.jpg", 256, 256, paint_default, nullptr, 0},
    {"data/intro/land.jpg", 512, 512, paint_land, nullptr, 0},
    {"data/landskap.jpg", 256, 256, paint_landskap, nullptr, 0},
    {"data/intro/thing4.jpg", 256, 256, paint_thing4, nullptr, 0},
    {"data/intro/thing4b.jpg", 256, 256, paint_thing4b, nullptr, 0},
    {"data/intro/qorvel.jpg", 512, 512, paint_qorvel, nullptr, 0},
    {"data/intro/zeziv.jpg", 640, 480, paint_zeziv, nullptr, 0},
    {"data/intro/qorvel_mask.jpg", 512, 512, paint_qorvel_mask, nullptr, 0},
    {"data/intro/zolt_mask.jpg", 640, 480, paint_zolt_mask, nullptr, 0},
    {"data/intro/zolt.jpg", 640, 480, paint_zolt, nullptr, 0},
    {"data/pilu/demobilde1.jpg", 640, 480, paint_demobilde1, nullptr, 0},
    {"data/textures/splines.jpg", 256, 256, paint_splines, nullptr, 0},
    {"data/pilu/demobilde5.jpg", 640, 480, paint_demobilde5, nullptr, 0},
    {"data/lightpic.jpg", 512, 384, paint_lightpic, nullptr, 0},
    {"data/gs5.jpg", 640, 480, paint_gs5, nullptr, 0},
    {"data/credits.jpg", 640, 480, paint_credits, nullptr, 0},
    {"data/intro/filter0.jpg", 320, 240, paint_filter0, nullptr, 0},
    {"data/intro/eyes-1.jpg", 640, 480, paint_eyes, nullptr, 0},
    {"data/greets/coders.jpg", 512, 256, nullptr, "CODERS", 0.55f},
    {"data/greets/musicians.jpg", 512, 256, nullptr, "MUSICIANS", 0.85f},
    {"data/greets/pixel_artists.jpg", 512, 256, nullptr, "PIXEL ARTISTS", 0.08f},
    {"data/greets/organisers.jpg", 512, 256, nullptr, "ORGANISERS", 0.30f},
    {"data/greets/archivists.jpg", 512, 256, nullptr, "ARCHIVISTS", 0.62f},
    {"data/greets/sysops.jpg", 512, 256, nullptr, "SYSOPS", 0.95f},
    {"data/greets/swappers.jpg", 512, 256, nullptr, "SWAPPERS", 0.15f},
    {"data/greets/visitors.jpg", 512, 256, nullptr, "PARTY VISITORS", 0.45f},
    {"data/greets/emulator_authors.jpg", 512, 256, nullptr, "EMULATOR AUTHORS", 0.75f},
    {"data/greets/viewers.jpg", 512, 256, nullptr, "VIEWERS", 0.02f},
};

const Recipe* find_recipe(const char* file)
{
    for (const Recipe& recipe : RECIPES) {
        if (std::strcmp(recipe.file, file) == 0) {
            return &recipe;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <show folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (const char* file : SHOW_PICTURE_FILES) {
        const Recipe* recipe = find_recipe(file);
        if (!recipe) {
            std::fprintf(stderr, "make_pictures: no recipe for %s\n", file);
            ok = false;
            continue;
        }
        Image image = make_image(recipe->width, recipe->height, {0, 0, 0});
        if (recipe->paint) {
            recipe->paint(image);
        } else {
            paint_greets(image, recipe->greeted, recipe->colour_hue);
        }
        if (text_failed) {
            std::fprintf(stderr, "make_pictures: the DejaVu fonts are missing (fonts-dejavu-core)\n");
            close_fonts();
            return 1;
        }
        std::string path = folder + "/" + file;
        if (!write_jpeg(path.c_str(), image, JPEG_QUALITY)) {
            close_fonts();
            return 1;
        }
    }
    close_fonts();
    return ok ? 0 : 1;
}
