// Working folders for the set-up tests: pictures encoded with TurboJPEG, music with LAME.
#include "tests/support/show_folder.h"
#include "core/sequencer/show_files.h"
#include <lame/lame.h>
#include <turbojpeg.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Path of the folder made by the latest enter_new_show_folder call; it stays empty until the first
// call, which is how that call knows to register the exit cleanup.
std::string created_folder;

void remove_created_folder()
{
    // The error_code overload keeps a failed removal at exit from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(created_folder, ignored);
}

void write_file(const char* name, const unsigned char* bytes, size_t size)
{
    std::filesystem::path path(name);
    // Picture names may hold subfolders, so those are made before the file is opened.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    FILE* file = std::fopen(name, "wb");
    if (!file || std::fwrite(bytes, 1, size, file) != size) {
        std::fprintf(stderr, "show_folder: cannot write %s\n", name);
        std::abort();
    }
    std::fclose(file);
}

}  // namespace

std::string enter_new_show_folder()
{
    char pattern[] = "/tmp/qorvel-show-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so after success pattern holds the new folder's
    // path.
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::perror("show_folder");
        std::abort();
    }
    // The exit cleanup is registered once only; a later call first removes the previous folder,
    // which is no longer the working directory, then records the new one.
    if (created_folder.empty()) {
        std::atexit(remove_created_folder);
    } else {
        remove_created_folder();
    }
    created_folder = pattern;
    return created_folder;
}

std::array<unsigned char, 3> show_picture_colour(int i)
{
    // For example, i = 0 gives (20, 240, 60) and i = 5 gives (60, 205, 110); the blue channel
    // cycles every four pictures.
    return {static_cast<unsigned char>(20 + 8 * i), static_cast<unsigned char>(240 - 7 * i),
            static_cast<unsigned char>(60 + 50 * (i % 4))};
}

void write_show_pictures()
{
    constexpr int SIZE = 16;
    tjhandle encoder = tjInitCompress();
    for (int i = 0; i < SHOW_PICTURE_COUNT; i++) {
        std::vector<unsigned char> rgb(SIZE * SIZE * 3);
        auto colour = show_picture_colour(i);
        for (int p = 0; p < SIZE * SIZE; p++) {
            rgb[p * 3 + 0] = colour[0];
            rgb[p * 3 + 1] = colour[1];
            rgb[p * 3 + 2] = colour[2];
        }
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // Pitch 0 lets TurboJPEG take the row width from SIZE; 4:4:4 sampling at quality 95 keeps
        // the flat colour's chroma, and the JPEG buffer it allocates is freed with tjFree below.
        if (tjCompress2(encoder, rgb.data(), SIZE, 0, SIZE, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95,
                        0) != 0) {
            std::fprintf(stderr, "show_folder: %s\n", tjGetErrorStr2(encoder));
            std::abort();
        }
        write_file(SHOW_PICTURE_FILES[i], jpeg, size);
        tjFree(jpeg);
    }
    tjDestroy(encoder);
}

void write_show_music(double seconds)
{
    constexpr int RATE = 44100;
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, RATE);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 64);
    lame_init_params(lame);
    // For example, 2.0 seconds gives 88200 mono samples.
    const int frames = static_cast<int>(seconds * RATE);
    std::vector<short> pcm(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) {
        pcm[static_cast<size_t>(i)] = static_cast<short>(1000.0 * std::sin(i * 0.06));
    }
    // The output is sized at 1.25 times the sample count plus 16384 bytes, which leaves room for
    // the flush.
    std::vector<unsigned char> mp3(static_cast<size_t>(frames) * 5 / 4 + 16384);
    const int capacity = static_cast<int>(mp3.size());
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, mp3.data(), capacity);
    n += lame_encode_flush(lame, mp3.data() + n, capacity - n);
    lame_close(lame);
    write_file(MUSIC_FILE_NAME, mp3.data(), static_cast<size_t>(n));
}
