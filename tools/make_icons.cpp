// make_icons: paints the program's icon, a chrome "Q" in the author logo's colours glowing
// over a night landscape with a road grid, on a rounded tile, as RGBA PNG files in the
// hicolor theme's layout: <folder>/hicolor/<N>x<N>/apps/qorvel-demo.png for each size N.
// The same bytes on every run. Each size is painted at four times its width and reduced,
// so that the letter's edge and the thin grid lines stay smooth at 48 pixels.
#include "tools/paint.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int ICON_SIZES[] = {48, 64, 128, 256};  // pixels; the hicolor sizes installed
constexpr int OVERSAMPLE = 4;                     // painted at this many times the size
constexpr const char* ICON_NAME = "qorvel-demo";
constexpr const char* FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The tile and the scene, in units of the icon's width (0..1, y down).
constexpr float TILE_MARGIN = 0.06f;
constexpr float TILE_CORNER = 0.17f;
constexpr float HORIZON = 0.66f;
constexpr float LETTER_HEIGHT = 0.60f;  // em size of the "Q"
constexpr float LETTER_CENTRE_Y = 0.45f;

// Coverage of the rounded tile at (x, y), with an edge one pixel wide.
float tile_coverage(float x, float y, float pixel)
{
    const float half = 0.5f - TILE_MARGIN;
    const float qx = std::fmax(std::fabs(x - 0.5f) - (half - TILE_CORNER), 0.0f);
    const float qy = std::fmax(std::fabs(y - 0.5f) - (half - TILE_CORNER), 0.0f);
    const float outside = std::sqrt(qx * qx + qy * qy) - TILE_CORNER;
    return clamp01(0.5f - outside / pixel);
}

// Sky above the horizon, a dark green field below it crossed by a perspective grid of
// pale roads that thin out toward the horizon, as in the show's first landscape.
Rgb scene(float x, float y, float pixel)
{
    if (y < HORIZON) {
        const float t = y / HORIZON;
        Rgb sky = mix(Rgb{0.01f, 0.02f, 0.08f}, Rgb{0.10f, 0.22f, 0.50f}, t * t);
        return add(sky, scale(Rgb{0.35f, 0.55f, 1.0f}, 0.35f * smoothstep(0.75f, 1.0f, t)));
    }
    const float below = y - HORIZON;
    const float depth = 0.12f / below;  // distance into the field
    const float across = (x - 0.5f) * depth * 4.0f;
    Rgb field = mix(Rgb{0.03f, 0.08f, 0.03f}, Rgb{0.08f, 0.20f, 0.06f}, clamp01(below * 4.0f));
    // Distance to the nearest road in pixels: world distance over the world size of a pixel.
    // Roads are about a pixel of the 256-pixel icon wide, and fade where they crowd together.
    const float pixel_x = depth * 4.0f * pixel;
    const float pixel_z = 2.0f * depth * depth / 0.12f * pixel;
    const float road_x = std::fabs(across - std::round(across)) / pixel_x;
    const float road_z = std::fabs(depth * 2.0f - std::round(depth * 2.0f)) / pixel_z;
    const float width = std::fmax(1.5f, 0.004f / pixel);
    const float road = std::fmax(smoothstep(width, 0.3f * width, road_x) * smoothstep(2.0f, 8.0f, width / pixel_x),
                                 smoothstep(width, 0.3f * width, road_z) * smoothstep(2.0f, 8.0f, width / pixel_z));
    const float haze = smoothstep(0.0f, 0.10f, below);
    return mix(field, Rgb{0.85f, 0.72f, 0.45f}, 0.8f * road * haze);
}

// The logo's chrome: sky-to-ground reflection split at the letter's middle, lit from the
// upper left through the blurred coverage.
void paint_chrome(Image& image, const Mask& letter, float top, float bottom)
{
    Mask height_field = letter;
    blur(height_field, std::max(1, image.width / 110), false);
    const float lx = -0.42f, ly = -0.64f, lz = 0.64f;
    for (int y = 1; y + 1 < image.height; ++y) {
        for (int x = 1; x + 1 < image.width; ++x) {
            const size_t i = static_cast<size_t>(y) * image.width + x;
            const float c = letter.values[i];
            if (c <= 0.0f) {
                continue;
            }
            const std::vector<float>& h = height_field.values;
            const float gx = h[i + 1] - h[i - 1];
            const float gy = h[i + image.width] - h[i - image.width];
            const float steep = 0.04f * static_cast<float>(image.width);
            const float nx = -gx * steep, ny = -gy * steep, nz = 1.0f;
            const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
            const float diffuse = std::fmax(0.0f, (nx * lx + ny * ly + nz * lz) / n);
            const float specular = std::pow(diffuse, 28.0f);
            const float v = clamp01(((static_cast<float>(y) + 0.5f) / image.height - top) / (bottom - top));
            const Rgb base = v < 0.5f
                ? mix(Rgb{0.18f, 0.36f, 0.85f}, Rgb{0.92f, 0.96f, 1.0f}, std::pow(v / 0.5f, 1.6f))
                : mix(Rgb{0.30f, 0.14f, 0.06f}, Rgb{1.0f, 0.80f, 0.42f}, (v - 0.5f) / 0.5f);
            const Rgb lit = add(scale(base, 0.45f + 0.7f * diffuse), scale(Rgb{1, 1, 1}, 0.9f * specular));
            image.pixels[i] = mix(image.pixels[i], lit, c);
        }
    }
}

struct Rgba {
    std::vector<unsigned char> bytes;  // width * width * 4, top row first
};

// One icon of `size` pixels, painted at OVERSAMPLE times the size and box-reduced.
bool paint_icon(int size, Rgba* icon)
{
    const int big = size * OVERSAMPLE;
    const float pixel = 1.0f / static_cast<float>(big);
    Image image = make_image(big, big, {0, 0, 0});
    Mask tile = make_mask(big, big);
    for (int y = 0; y < big; ++y) {
        for (int x = 0; x < big; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * pixel;
            const float v = (static_cast<float>(y) + 0.5f) * pixel;
            const size_t i = static_cast<size_t>(y) * big + x;
            image.pixels[i] = scene(u, v, pixel);
            tile.values[i] = tile_coverage(u, v, pixel);
        }
    }

    Mask letter = make_mask(big, big);
    const float height = LETTER_HEIGHT * static_cast<float>(big);
    if (!draw_text(letter, FONT_BOLD, "Q", height, 1.0f, 0.5f * static_cast<float>(big),
                   LETTER_CENTRE_Y * static_cast<float>(big), 0.0f) ||
        text_width(FONT_BOLD, "Q", height, 1.0f, 0.0f) <= 0.0f) {
        std::fprintf(stderr, "make_icons: the DejaVu fonts are missing (fonts-dejavu-core)\n");
        return false;
    }
    // A blue glow around the letter, and a dark rim that lifts it off the landscape.
    Mask glow = letter;
    blur(glow, big / 14, false);
    add_masked(image, glow, {0.20f, 0.40f, 1.0f});
    Mask rim = grow(letter, std::max(1, big / 90));
    blur(rim, std::max(1, big / 120), false);
    cover_masked(image, rim, {0.01f, 0.02f, 0.06f});
    paint_chrome(image, letter, LETTER_CENTRE_Y - 0.25f, LETTER_CENTRE_Y + 0.25f);

    // A faint light edge keeps the tile apart from a dark panel.
    for (int y = 0; y < big; ++y) {
        for (int x = 0; x < big; ++x) {
            const size_t i = static_cast<size_t>(y) * big + x;
            const float u = (static_cast<float>(x) + 0.5f) * pixel;
            const float v = (static_cast<float>(y) + 0.5f) * pixel;
            const float inner = tile_coverage(0.5f + (u - 0.5f) * 1.02f, 0.5f + (v - 0.5f) * 1.02f, pixel);
            const float edge = clamp01(tile.values[i] - inner);
            image.pixels[i] = mix(image.pixels[i], Rgb{0.55f, 0.70f, 1.0f}, 0.6f * edge);
        }
    }

    // Reduce: colours weighted by coverage, so that the tile's edge does not darken.
    icon->bytes.assign(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < OVERSAMPLE; ++sy) {
                for (int sx = 0; sx < OVERSAMPLE; ++sx) {
                    const size_t i = static_cast<size_t>(y * OVERSAMPLE + sy) * big + x * OVERSAMPLE + sx;
                    const float w = tile.values[i];
                    const Rgb& p = image.pixels[i];
                    r += clamp01(p.r) * w;
                    g += clamp01(p.g) * w;
                    b += clamp01(p.b) * w;
                    a += w;
                }
            }
            unsigned char* out = &icon->bytes[(static_cast<size_t>(y) * size + x) * 4];
            const float samples = static_cast<float>(OVERSAMPLE * OVERSAMPLE);
            out[0] = static_cast<unsigned char>(std::lround(a > 0 ? 255.0f * r / a : 0.0f));
            out[1] = static_cast<unsigned char>(std::lround(a > 0 ? 255.0f * g / a : 0.0f));
            out[2] = static_cast<unsigned char>(std::lround(a > 0 ? 255.0f * b / a : 0.0f));
            out[3] = static_cast<unsigned char>(std::lround(255.0f * a / samples));
        }
    }
    return true;
}

// An 8-bit RGBA PNG without time or text chunks, so that the bytes depend on the pixels only.
bool write_png(const std::string& path, int size, const Rgba& icon)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    FILE* file = error ? nullptr : std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "make_icons: cannot encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
        png_write_row(png, &icon.bytes[static_cast<size_t>(y) * size * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <icon folder>\n");
        return 2;
    }
    for (int size : ICON_SIZES) {
        Rgba icon;
        if (!paint_icon(size, &icon)) {
            close_fonts();
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/" + ICON_NAME + ".png";
        if (!write_png(path, size, icon)) {
            close_fonts();
            return 1;
        }
    }
    close_fonts();
    return 0;
}
