// A small painting kit for the picture generator: float RGB canvases, coverage masks,
// tileable noise, blurs, FreeType text and JPEG output. Everything is deterministic:
// no clock, no threads, fixed hashes instead of a random source.
#pragma once
#include <cstdint>
#include <vector>

struct Rgb {
    float r, g, b;
};

// Linear-ish colour in 0..1 per channel; values outside are clamped only when written.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row 0 is the top of the picture
};

// Coverage or height field, one float per pixel, usually 0..1.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

Image make_image(int width, int height, Rgb fill);
Mask make_mask(int width, int height);

float clamp01(float x);
float smoothstep(float edge0, float edge1, float x);
float mix(float a, float b, float t);
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float k);
Rgb add(Rgb a, Rgb b);
Rgb multiply(Rgb a, Rgb b);
// Hue 0..1 around the colour wheel, full saturation and value.
Rgb hue(float h);

// Hash of integers to 0..1; the only source of "randomness" in the pictures.
float hash01(int x, int y, int seed);
// Value noise in 0..1 that repeats every `period` lattice cells (period <= 0: no repeat).
float value_noise(float x, float y, int period, int seed);
// Sum of octaves of value_noise, each at twice the frequency and half the weight; 0..1.
// With period > 0 the result repeats over `period` cells of the first octave.
float fractal_noise(float x, float y, int period, int octaves, int seed);

// Separable box blur, three passes (close to a Gaussian); `wrap` makes it tile.
void blur(Mask& mask, int radius, bool wrap);
void blur(Image& image, int radius, bool wrap);
// Grows the covered area by about `radius` pixels, with a soft edge.
Mask grow(const Mask& mask, int radius);

// Text drawn into a mask with FreeType; the text's box is centred on (centre_x, centre_y)
// pixels. `height` is the em size in pixels; `x_scale` widens the glyphs, to paint for a
// picture that the show stretches to another aspect ratio. `tracking` adds pixels
// between letters. Returns false when the font cannot be loaded.
bool draw_text(Mask& mask, const char* font_file, const char* text, float height,
               float x_scale, float centre_x, float centre_y, float tracking);
// Width in pixels that draw_text would give the same text (0 when the font is missing).
float text_width(const char* font_file, const char* text, float height, float x_scale,
                 float tracking);
void close_fonts();

// Adds colour * coverage to the image (light on black).
void add_masked(Image& image, const Mask& mask, Rgb colour);
// Lays colour over the image with coverage as opacity.
void cover_masked(Image& image, const Mask& mask, Rgb colour);

// Writes a baseline JPEG (4:4:4, quality given), making the folders on the way.
// Returns false and prints a tagged message on failure.
bool write_jpeg(const char* path, const Image& image, int quality);
