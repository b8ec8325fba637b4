// The soundtrack: the MP3 file read whole into memory and played once through SDL2_mixer,
// from the moment start_music returns until stop_music closes it and the audio output.
#include "desktop/sound/music.h"
#include "desktop/sound/music_control.h"
#include "desktop/sound/mp3_frames.h"
#include "desktop/sound/decoder_lines.h"

#include <SDL.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Mix_Music* music_stream = nullptr;
int music_channel = 0;

constexpr int MUSIC_RATE = 44100;         // mixing rate, Hz
constexpr int MUSIC_BUFFER_FRAMES = 2048; // about 46 ms of output per audio callback

// The file image that music_stream reads from; it lives exactly as long as the stream.
static unsigned char* file_image = nullptr;
static SDL_RWops* file_image_rw = nullptr;
static bool audio_open = false;
// No sound device could be opened, or the one in use went away: the rest of the run is
// silent. A re-open after F1 does not try again; music started then would begin at 0 while
// the show's clock is far on, and the reason was told once already.
static bool sound_device_gone = false;

static void release_file_image()
{
    // SDL_RWFromConstMem gives no stream for an empty image, and SDL_RWclose(NULL) crashes.
    if (file_image_rw) {
        SDL_RWclose(file_image_rw);
        file_image_rw = nullptr;
    }
    free(file_image);
    file_image = nullptr;
}

static void close_audio()
{
    if (!audio_open)
        return;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_open = false;
}

static void no_sound_device(const char* reason)
{
    fprintf(stderr, "music: no sound device (%s); the show plays silently\n", reason);
    sound_device_gone = true;
}

// One line when the soundtrack that opened is damaged: cut short, as the frames and the
// stream's own header tell, or warned about by the decoder. It still plays what decodes.
static void report_damage(const char* file_name, const unsigned char* stream, long length, bool decoder_warned)
{
    const Mp3Completeness check = check_mp3_frames(stream, length);
    if (!check.cut_short) {
        if (decoder_warned)
            fprintf(stderr, "music: %s may be damaged (the decoder warned while opening it); it plays as far as it "
                            "decodes\n", file_name);
        return;
    }
    char cut[96];
    if (check.bytes_expected > check.bytes_present)
        snprintf(cut, sizeof cut, "cut short: %ld of %ld bytes", check.bytes_present, check.bytes_expected);
    else
        snprintf(cut, sizeof cut, "cut short inside a frame");
    char heard[64] = "";
    if (check.seconds_present >= 0.0 && check.seconds_expected > 0.0)
        snprintf(heard, sizeof heard, ", %.1f of %.1f s", check.seconds_present, check.seconds_expected);
    else if (check.seconds_present >= 0.0)
        snprintf(heard, sizeof heard, ", %.1f s", check.seconds_present);
    fprintf(stderr, "music: %s is damaged (%s); it plays as far as it decodes%s\n", file_name, cut, heard);
}

// SDL_mixer 2.6 reads the frames of an ID3v2 tag trusting their sizes, and a frame that
// claims more bytes than its tag holds makes it copy far past its buffer (a crash). The
// tags hold only titles and the like, so the mixer gets the file from the first byte after
// the ID3v2 tags at its start. Returns that byte's offset; length when nothing follows.
static long skip_id3v2_tags(const unsigned char* image, long length)
{
    long at = 0;
    while (length - at >= 10 && image[at] == 'I' && image[at + 1] == 'D' && image[at + 2] == '3') {
        const unsigned char* header = image + at;
        // The tag's size is four 7-bit bytes; a byte with its top bit set means no tag.
        if (((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
            break;
        long size = (static_cast<long>(header[6]) << 21) | (header[7] << 14) | (header[8] << 7) |
                    header[9];
        long footer = (header[5] & 0x10) != 0 ? 10 : 0;
        long tag = 10 + size + footer;
        at = tag < length - at ? at + tag : length;
    }
    return at;
}

// The whole file in one read; null (and nothing allocated) after one line naming the file
// when it cannot be read.
static unsigned char* read_file_image(const char* file_name, long* length)
{
    FILE* file = fopen(file_name, "rb");
    if (!file) {
        fprintf(stderr, "music: cannot read %s (%s)\n", file_name, strerror(errno));
        return nullptr;
    }
    unsigned char* image = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    // SDL_RWFromConstMem takes an int length.
    if (size >= 0 && size < INT_MAX && fseek(file, 0, SEEK_SET) == 0) {
        // One byte more than the file so that an empty file still gets a buffer of its own.
        image = static_cast<unsigned char*>(malloc(static_cast<size_t>(size) + 1));
        if (image && fread(image, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            free(image);
            image = nullptr;
        }
    }
    fclose(file);
    if (!image)
        fprintf(stderr, "music: cannot read %s (%s)\n", file_name,
                size < 0 || size >= INT_MAX ? "not a plain file of a size the mixer takes" : "read failed");
    *length = size;
    return image;
}

int start_music(const char* file_name)
{
    // After a fullscreen toggle the set-up runs again: the music already open goes on, in
    // step with demo_time, which is not restarted either.
    if (music_stream)
        return 0;
    if (sound_device_gone)
        return 1;

    const SDL_version* linked = Mix_Linked_Version();
    if (SDL_VERSIONNUM(linked->major, linked->minor, linked->patch) < SDL_VERSIONNUM(2, 0, 0))
        return 1;

    // SDL picks the system's output (PipeWire, PulseAudio, ALSA; SDL_AUDIODRIVER overrides).
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        no_sound_device(SDL_GetError());
        return 1;
    }
    if (Mix_OpenAudio(MUSIC_RATE, MIX_DEFAULT_FORMAT, 2, MUSIC_BUFFER_FRAMES) != 0) {
        no_sound_device(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 1;
    }
    audio_open = true;

    long length = 0;
    file_image = read_file_image(file_name, &length);
    if (!file_image) {
        close_audio();
        return 1;
    }
    long music_start = skip_id3v2_tags(file_image, length);
    file_image_rw = SDL_RWFromConstMem(file_image + music_start, static_cast<int>(length - music_start));
    const HeldStderr held = hold_stderr();
    // A file that began with a tag is an MP3 whatever follows the tag.
    if (file_image_rw && music_start > 0)
        music_stream = Mix_LoadMUSType_RW(file_image_rw, MUS_MP3, 0);
    else if (file_image_rw)
        music_stream = Mix_LoadMUS_RW(file_image_rw, 0);
    const bool decoder_warned = release_stderr(held);
    if (music_stream)
        report_damage(file_name, file_image + music_start, length - music_start, decoder_warned);

    // Once, from the start, unless a later start puts it on (music_control.h). Unpanned at
    // full volume is the mixer's own default, so nothing is set between putting the music on
    // and starting it, and it starts unpaused.
    if (!music_stream)
        fprintf(stderr, "music: cannot decode %s\n", file_name);
    music_channel = !music_stream ? -1 : music_waits_for_position ? 0 : Mix_PlayMusic(music_stream, 0);
    if (music_stream && music_channel == -1)
        fprintf(stderr, "music: cannot play %s (%s)\n", file_name, Mix_GetError());
    if (music_channel == -1) {
        if (music_stream)
            Mix_FreeMusic(music_stream);
        music_stream = nullptr;
        release_file_image();
        close_audio();
        return 1;
    }
    return 0;
}

int stop_music(Mix_Music* stream)
{
    if (stream)
        Mix_FreeMusic(stream);
    if (stream == music_stream) {
        music_stream = nullptr;
        release_file_image();
    }
    close_audio();
    return 0;
}

void sound_device_lost()
{
    if (!audio_open)
        return;
    fprintf(stderr, "music: the sound device was lost; the show goes on silently\n");
    sound_device_gone = true;
    stop_music(music_stream);
}
