// Small JPEG files made on the spot for the picture tests: quadrant pictures encoded with
// TurboJPEG, header patches, and a private folder in /tmp that is removed at exit.
#pragma once
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
using Rgb = std::array<unsigned char, 3>;

// The four quadrants of a test picture: top left, top right, bottom left, bottom right.
struct Quadrants {
    Rgb top_left, top_right, bottom_left, bottom_right;
};

inline Rgb quadrant_colour(const Quadrants& q, bool top, bool left)
{
    return top ? (left ? q.top_left : q.top_right) : (left ? q.bottom_left : q.bottom_right);
}

// Packed pixels, top row first, in the layout of the given TurboJPEG pixel format
// (TJPF_RGB, TJPF_GRAY from the red channel, TJPF_CMYK from 255 - RGB).
inline Bytes quadrant_pixels(const Quadrants& q, int width, int height, int pixel_format)
{
    const int size = tjPixelSize[pixel_format];
    Bytes pixels(static_cast<size_t>(width) * height * size);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = quadrant_colour(q, y < height / 2, x < width / 2);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * size];
            if (pixel_format == TJPF_GRAY) {
                p[0] = c[0];
            } else if (pixel_format == TJPF_CMYK) {
                p[0] = static_cast<unsigned char>(255 - c[0]);
                p[1] = static_cast<unsigned char>(255 - c[1]);
                p[2] = static_cast<unsigned char>(255 - c[2]);
                p[3] = 0;
            } else {
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
        }
    }
    return pixels;
}

inline Bytes encode_jpeg(const Bytes& pixels, int width, int height, int pixel_format,
                         int subsampling, int flags = 0)
{
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    int rc = tjCompress2(encoder, pixels.data(), width, 0, height, pixel_format, &out, &out_size,
                         subsampling, 100, flags);
    EXPECT_EQ(rc, 0) << tjGetErrorStr2(encoder);
    Bytes jpeg(out, out + out_size);
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

inline Bytes quadrant_jpeg(const Quadrants& q, int width, int height,
                           int pixel_format = TJPF_RGB, int subsampling = TJSAMP_444,
                           int flags = 0)
{
    return encode_jpeg(quadrant_pixels(q, width, height, pixel_format), width, height,
                       pixel_format, subsampling, flags);
}

// Rewrites the size in the first start-of-frame header; the rest of the file is kept.
inline Bytes with_frame_size(Bytes jpeg, int width, int height)
{
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 ||
                                jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height & 0xFF);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A folder of this process's own under /tmp, removed when the test program ends.
inline const std::string& fixture_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/qorvel-pictures-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            ADD_FAILURE() << "mkdtemp failed";
            std::abort();
        }
        dir = made;
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

inline std::string write_fixture(const std::string& name, const Bytes& bytes)
{
    std::string path = fixture_dir() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
    return path;
}
