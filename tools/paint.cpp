// The painting kit of the picture generator: canvases, noise, blurs, FreeType text and
// TurboJPEG output. Plain loops over float pixels; the pictures are small enough for that.
#include "tools/paint.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Pixels are stored row by row, width × height of them, each set to the fill colour. The count is
// computed in size_t so that the product does not overflow int.
Image make_image(int width, int height, Rgb fill)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, fill);
    return image;
}

// Same row-by-row layout as make_image, with every value starting at 0, meaning nothing is
// covered.
Mask make_mask(int width, int height)
{
    Mask mask;
    mask.width = width;
    mask.height = height;
    mask.values.assign(static_cast<size_t>(width) * height, 0.0f);
    return mask;
}

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

float smoothstep(float edge0, float edge1, float x)
{
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float mix(float a, float b, float t) { return a + (b - a) * t; }
Rgb mix(Rgb a, Rgb b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb multiply(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

// Each channel is a triangle wave over h × 6, clamped to 0..1, so hue repeats every 1.0. At h = 0
// the red channel computes |0 − 3| − 1 = 2, which clamps to 1, while green and blue get |±1| − 1 =
// 0, giving pure red. At h = 1/3 the result is pure green.
Rgb hue(float h)
{
    h = h - std::floor(h);
    auto channel = [h](float offset) {
        float d = std::fabs(std::fmod(h * 6.0f + offset, 6.0f) - 3.0f);
        return clamp01(d - 1.0f);
    };
    return {channel(0.0f), channel(4.0f), channel(2.0f)};
}

// Scrambles the cell coordinates and the seed into 32 bits, then scales the low 24 bits by
// 0xFFFFFF. The result lies in 0..1 inclusive and is the same for the same inputs on every run.
float hash01(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(seed) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    h *= 0x27d4eb2du;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// C++ % keeps the sign of i, so a negative remainder is shifted up. For example, i = −1 with
// period 4 gives 3. A period of 0 or less means no wrapping.
static int wrap_index(int i, int period)
{
    if (period <= 0) {
        return i;
    }
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Bilinear blend of the four lattice hashes around (x, y), with smoothstep-shaped weights so that
// no creases show at cell edges. With a positive period the lattice indices wrap, so the noise
// tiles every period units. For example, x = 2.5 uses columns 2 and 3 with an eased weight of 0.5.
float value_noise(float x, float y, int period, int seed)
{
    float fx = std::floor(x);
    float fy = std::floor(y);
    int ix = static_cast<int>(fx);
    int iy = static_cast<int>(fy);
    float tx = x - fx;
    float ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    int x0 = wrap_index(ix, period), x1 = wrap_index(ix + 1, period);
    int y0 = wrap_index(iy, period), y1 = wrap_index(iy + 1, period);
    float a = mix(hash01(x0, y0, seed), hash01(x1, y0, seed), tx);
    float b = mix(hash01(x0, y1, seed), hash01(x1, y1, seed), tx);
    return mix(a, b, ty);
}

// Each octave doubles the frequency, halves the weight and shifts the seed by 101 so that the
// layers are unrelated. The period also doubles, so every layer tiles over the same span. Dividing
// by the summed weights keeps the result in 0..1; with 3 octaves that divisor is 1.75.
float fractal_noise(float x, float y, int period, int octaves, int seed)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * value_noise(x, y, period, seed + o * 101);
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        if (period > 0) {
            period *= 2;
        }
        weight *= 0.5f;
    }
    return sum / total;
}

// One box pass along a line of `count` samples spaced `stride` apart.
static void box_line(float* line, int count, int stride, int radius, bool wrap, float* scratch)
{
    // The samples are copied first because the line is overwritten in place while the running sum
    // still needs the old values.
    for (int i = 0; i < count; ++i) {
        scratch[i] = line[static_cast<size_t>(i) * stride];
    }
    // Outside the line, samples either wrap around or repeat the nearest end sample. For example,
    // with radius 1 the first output averages the first sample twice and the second sample once.
    auto at = [&](int i) {
        if (wrap) {
            return scratch[wrap_index(i, count)];
        }
        return scratch[std::clamp(i, 0, count - 1)];
    };
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        sum += at(i);
    }
    float k = 1.0f / static_cast<float>(2 * radius + 1);
    // Sliding window: each step adds the sample entering on the right and drops the one leaving on
    // the left, so the cost does not grow with the radius.
    for (int i = 0; i < count; ++i) {
        line[static_cast<size_t>(i) * stride] = sum * k;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

// Three box passes, each along every row and then every column, approximate a Gaussian. The stride
// lets one routine handle both masks (stride 1) and one channel of interleaved RGB (stride 3). The
// scratch buffer is sized to the longer side so it fits lines in either direction.
static void blur_channel(float* data, int width, int height, int stride, int radius, bool wrap)
{
    if (radius <= 0) {
        return;
    }
    std::vector<float> scratch(static_cast<size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            box_line(data + static_cast<size_t>(y) * width * stride, width, stride, radius, wrap,
                     scratch.data());
        }
        for (int x = 0; x < width; ++x) {
            box_line(data + static_cast<size_t>(x) * stride, height, width * stride, radius, wrap,
                     scratch.data());
        }
    }
}

void blur(Mask& mask, int radius, bool wrap)
{
    blur_channel(mask.values.data(), mask.width, mask.height, 1, radius, wrap);
}

void blur(Image& image, int radius, bool wrap)
{
    // Treats the pixels as packed r, g, b floats, blurring each channel separately at offsets 0, 1
    // and 2 with stride 3.
    float* base = &image.pixels[0].r;
    for (int c = 0; c < 3; ++c) {
        blur_channel(base + c, image.width, image.height, 3, radius, wrap);
    }
}

// Largest value within `radius` samples along rows, then along columns (a square dilation).
static void max_filter(Mask& mask, int radius)
{
    // Separable: a row pass followed by a column pass gives the maximum over a (2r+1)-wide square.
    // Each line is copied before writing so that results already written do not feed later maxima.
    // The maximum starts at 0, so negative values come out as 0.
    std::vector<float> line(static_cast<size_t>(std::max(mask.width, mask.height)));
    for (int pass = 0; pass < 2; ++pass) {
        int count = pass == 0 ? mask.width : mask.height;
        int lines = pass == 0 ? mask.height : mask.width;
        size_t step = pass == 0 ? 1 : static_cast<size_t>(mask.width);
        for (int l = 0; l < lines; ++l) {
            float* base = mask.values.data() + (pass == 0 ? static_cast<size_t>(l) * mask.width : l);
            for (int i = 0; i < count; ++i) {
                line[i] = base[i * step];
            }
            for (int i = 0; i < count; ++i) {
                float m = 0.0f;
                for (int j = std::max(0, i - radius); j <= std::min(count - 1, i + radius); ++j) {
                    m = std::max(m, line[j]);
                }
                base[i * step] = m;
            }
        }
    }
}

Mask grow(const Mask& mask, int radius)
{
    // Dilate by most of the radius, then soften: every covered pixel ends fully inside.
    Mask grown = mask;
    // Partial coverage of 0.35 or more becomes solid before dilating, so antialiased edges grow as
    // much as the interior does.
    for (float& v : grown.values) {
        v = smoothstep(0.0f, 0.35f, v);
    }
    // For example, radius 9 dilates by 6 and then blurs by 3, so the softened edge stays inside
    // the full radius. Small radii are raised to at least 1 for both steps.
    max_filter(grown, std::max(1, radius * 2 / 3));
    blur(grown, std::max(1, radius / 3), false);
    // After the blur, anything at least half covered is pushed back to full coverage.
    for (float& v : grown.values) {
        v = smoothstep(0.0f, 0.5f, v);
    }
    return grown;
}

// Loaded faces, one per font file; the generator uses two or three.
constexpr int FONT_CAPACITY = 8;
// A cache shared by every text call: parallel arrays hold the face and the file path it came from,
// and the first font_count entries are in use.
static FT_Library font_library = nullptr;
static FT_Face font_faces[FONT_CAPACITY];
static std::string font_files[FONT_CAPACITY];
static int font_count = 0;

// Starts FreeType on first use, and reuses a face when the same path was loaded before. A face
// stays open until close_fonts is called. Each failure prints a message and returns nullptr.
static FT_Face font_face(const char* file)
{
    if (!font_library && FT_Init_FreeType(&font_library) != 0) {
        std::fprintf(stderr, "make_pictures: cannot start FreeType\n");
        font_library = nullptr;
        return nullptr;
    }
    for (int i = 0; i < font_count; ++i) {
        if (font_files[i] == file) {
            return font_faces[i];
        }
    }
    if (font_count == FONT_CAPACITY) {
        std::fprintf(stderr, "make_pictures: too many fonts\n");
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(font_library, file, 0, &face) != 0) {
        std::fprintf(stderr, "make_pictures: cannot load font %s\n", file);
        return nullptr;
    }
    font_faces[font_count] = face;
    font_files[font_count] = file;
    ++font_count;
    return face;
}

void close_fonts()
{
    // Releases every cached face and then the library, leaving the cache empty so that a later
    // font_face call starts over.
    for (int i = 0; i < font_count; ++i) {
        FT_Done_Face(font_faces[i]);
        font_files[i].clear();
    }
    font_count = 0;
    if (font_library) {
        FT_Done_FreeType(font_library);
        font_library = nullptr;
    }
}

// Walks the glyphs of `text` with the pen starting at (0, 0) on the baseline; calls
// visit(bitmap, left, top) for each rendered glyph. Returns the advance width, or -1.
template <typename Visit>
static float walk_glyphs(const char* font_file, const char* text, float height, float x_scale,
                         float tracking, Visit visit)
{
    FT_Face face = font_face(font_file);
    if (!face) {
        return -1.0f;
    }
    // Sizes are given in 26.6 fixed point at 72 dpi, so height is in pixels. For example, height
    // 40 with x_scale 0.8 sets a width of 2048 and a height of 2560 in 1/64ths.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(height * x_scale * 64.0f)),
                     static_cast<FT_F26Dot6>(std::lround(height * 64.0f)), 72, 72);
    float pen = 0.0f;
    FT_UInt previous = 0;
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        // Each byte of the text is looked up as its own character code.
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen += static_cast<float>(kern.x) / 64.0f;
        }
        // A glyph that fails to load or render is skipped without advancing the pen or becoming
        // the kerning partner.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        visit(face->glyph->bitmap, pen + static_cast<float>(face->glyph->bitmap_left),
              static_cast<float>(face->glyph->bitmap_top));
        pen += static_cast<float>(face->glyph->advance.x) / 64.0f;
        // Tracking goes between characters only, so the returned width has no trailing space.
        if (i + 1 < length) {
            pen += tracking;
        }
        previous = glyph;
    }
    return pen;
}

float text_width(const char* font_file, const char* text, float height, float x_scale,
                 float tracking)
{
    float width = walk_glyphs(font_file, text, height, x_scale, tracking,
                              [](const FT_Bitmap&, float, float) {});
    // A font failure measures as zero width rather than −1.
    return width < 0.0f ? 0.0f : width;
}

bool draw_text(Mask& mask, const char* font_file, const char* text, float height, float x_scale,
               float centre_x, float centre_y, float tracking)
{
    // First pass: the ink's vertical extent, so that the letters (not the line box) are centred.
    float ink_top = -1e9f, ink_bottom = 1e9f;
    float width = walk_glyphs(font_file, text, height, x_scale, tracking,
                              [&](const FT_Bitmap& bitmap, float, float top) {
                                  if (bitmap.rows == 0) {
                                      return;
                                  }
                                  ink_top = std::max(ink_top, top);
                                  ink_bottom = std::min(ink_bottom, top - bitmap.rows);
                              });
    if (width < 0.0f) {
        return false;
    }
    // No glyph had any rows, as with text made only of spaces, so there is nothing to draw; this
    // still counts as success.
    if (ink_top < ink_bottom) {
        return true;
    }
    float origin_x = std::round(centre_x - width * 0.5f);
    // Glyph tops count upward from the baseline, while mask rows count downward. Placing the
    // baseline at centre_y plus the ink midpoint centres the ink. For example, ink from 30 above
    // the baseline to 10 below it, with centre_y 100, puts the baseline at row 110 and the ink on
    // rows 80 to 120.
    float baseline = std::round(centre_y + (ink_top + ink_bottom) * 0.5f);
    walk_glyphs(font_file, text, height, x_scale, tracking,
                [&](const FT_Bitmap& bitmap, float left, float top) {
                    int x0 = static_cast<int>(std::lround(origin_x + left));
                    int y0 = static_cast<int>(std::lround(baseline - top));
                    for (unsigned row = 0; row < bitmap.rows; ++row) {
                        int y = y0 + static_cast<int>(row);
                        if (y < 0 || y >= mask.height) {
                            continue;
                        }
                        for (unsigned col = 0; col < bitmap.width; ++col) {
                            int x = x0 + static_cast<int>(col);
                            if (x < 0 || x >= mask.width) {
                                continue;
                            }
                            // Pitch is the byte length of a bitmap row. Taking the maximum keeps
                            // overlapping glyphs and existing mask values from adding up past full
                            // coverage.
                            float c = bitmap.buffer[row * bitmap.pitch + col] / 255.0f;
                            float& v = mask.values[static_cast<size_t>(y) * mask.width + x];
                            v = std::max(v, c);
                        }
                    }
                });
    return true;
}

void add_masked(Image& image, const Mask& mask, Rgb colour)
{
    // The mask must match the image in size. Glow is added on top, so values can exceed 1 until
    // write_jpeg clamps them.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = add(image.pixels[i], scale(colour, mask.values[i]));
    }
}

void cover_masked(Image& image, const Mask& mask, Rgb colour)
{
    // Blends towards the colour by the mask value clamped to 0..1.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = mix(image.pixels[i], colour, clamp01(mask.values[i]));
    }
}

bool write_jpeg(const char* path, const Image& image, int quality)
{
    std::vector<unsigned char> rgb(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& p = image.pixels[i];
        // Channels are clamped to 0..1 and rounded to 0..255.
        rgb[i * 3 + 0] = static_cast<unsigned char>(std::lround(clamp01(p.r) * 255.0f));
        rgb[i * 3 + 1] = static_cast<unsigned char>(std::lround(clamp01(p.g) * 255.0f));
        rgb[i * 3 + 2] = static_cast<unsigned char>(std::lround(clamp01(p.b) * 255.0f));
    }
    std::error_code error;
    // Creates any missing parent folders of the output path first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        std::fprintf(stderr, "make_pictures: cannot make the folder of %s\n", path);
        return false;
    }
    tjhandle encoder = tjInitCompress();
    if (!encoder) {
        std::fprintf(stderr, "make_pictures: cannot start the JPEG encoder\n");
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_size = 0;
    // A pitch of 0 means the rows are tightly packed. 4:4:4 keeps full-resolution colour, and the
    // accurate DCT is chosen over the fast one.
    int rc = tjCompress2(encoder, rgb.data(), image.width, 0, image.height, TJPF_RGB, &jpeg,
                         &jpeg_size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    bool ok = rc == 0;
    if (!ok) {
        std::fprintf(stderr, "make_pictures: cannot encode %s: %s\n", path, tjGetErrorStr2(encoder));
    } else {
        FILE* file = std::fopen(path, "wb");
        // Success requires both writing all bytes and closing the file.
        ok = file && std::fwrite(jpeg, 1, jpeg_size, file) == jpeg_size;
        if (file && std::fclose(file) != 0) {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", path);
        }
    }
    // Both the compressed buffer and the encoder are released on every path that reaches here.
    tjFree(jpeg);
    tjDestroy(encoder);
    return ok;
}
