// Watching controls on the soundtrack through SDL_mixer: pause, mute and seek on its one
// music channel, and the music held to the show's clock. The music stays open throughout; only
// where and how loud it plays changes.
#include "desktop/sound/music_control.h"
#include "desktop/sound/music.h"
#include <cmath>

bool music_waits_for_position = false;
int music_corrections = 0;

static bool music_paused = false;  // as set by pause_music

// Holding the music to the clock. The mixer's position is what it has decoded: it runs ahead
// of what is heard by whatever the device holds, and it moves a device buffer at a time
// (2048 frames, 46 ms) and the decoder a frame at a time, so a single reading against the
// clock is off by up to about that much either way. The readings of a window of time are
// taken together: halfway between the lowest and the highest is where the music stands
// against the clock. The first window after the music is put in place gives the offset it
// stands at when all is well (the start puts it into an empty device, a seek into a full one,
// which the offset tells apart); later windows are measured against it. A single reading
// further from it than any step explains is a stall or a stop, put right at once.
constexpr double MUSIC_WINDOW = 0.3;  // seconds of show time
constexpr double MUSIC_JUMP = 0.25;   // seconds
static double window_start = -1.0;    // show time of the window's first reading; < 0: none
static double window_low = 0.0;       // lowest and highest position minus clock in it
static double window_high = 0.0;
static bool offset_known = false;     // the offset of the music put in place is measured
static double usual_offset = 0.0;     // position minus clock then, seconds

// The readings start over: after a pause, and after the music was put in place.
static void restart_readings()
{
    window_start = -1.0;
}

void pause_music(bool paused)
{
    music_paused = paused;
    restart_readings();
    if (!music_stream) {
        return;
    }
    if (paused) {
        Mix_PauseMusic();
    } else {
        Mix_ResumeMusic();
    }
}

void mute_music(bool muted)
{
    // The mixer keeps the music's volume across plays, so a seek that starts it again keeps
    // it muted.
    Mix_VolumeMusic(muted ? 0 : MIX_MAX_VOLUME);
}

// The music's position becomes `seconds`, as set_music_position, without forgetting its usual
// offset against the clock.
static bool place_music(double seconds)
{
    if (!music_stream) {
        return false;
    }
    restart_readings();
    // Paused music counts as playing; music not put on yet, or played to its end, is put on.
    bool placed = Mix_PlayingMusic() != 0 && Mix_SetMusicPosition(seconds) == 0;
    if (!placed) {
        placed = Mix_FadeInMusicPos(music_stream, 0, 0, seconds) == 0;
        if (placed && music_paused) {
            Mix_PauseMusic();
        }
    }
    // A position the decoder cannot reach (past the end): silence rather than the wrong place.
    if (!placed) {
        Mix_HaltMusic();
    }
    return placed;
}

bool set_music_position(double seconds)
{
    offset_known = false;
    return place_music(seconds);
}

bool play_music_from(double seconds)
{
    if (music_stream && !Mix_PlayingMusic()) {
        music_paused = false;
    }
    const bool placed = set_music_position(seconds);
    pause_music(false);
    return placed;
}

// The music put back where the clock says, at its usual offset.
static void put_music_back(double seconds)
{
    ++music_corrections;
    place_music(seconds + (offset_known ? usual_offset : 0.0));
}

void hold_music_to(double seconds)
{
    if (!music_stream || music_paused || Mix_PlayingMusic() == 0 || Mix_PausedMusic() != 0) {
        restart_readings();
        return;
    }
    const double position = Mix_GetMusicPosition(music_stream);
    if (position < 0.0) {
        return;  // a decoder that cannot tell
    }
    const double offset = position - seconds;
    if (std::fabs(offset - (offset_known ? usual_offset : 0.0)) > MUSIC_JUMP) {
        put_music_back(seconds);
        return;
    }
    if (window_start < 0.0 || seconds < window_start) {
        window_start = seconds;
        window_low = offset;
        window_high = offset;
        return;
    }
    window_low = offset < window_low ? offset : window_low;
    window_high = offset > window_high ? offset : window_high;
    if (seconds - window_start < MUSIC_WINDOW) {
        return;
    }
    const double middle = 0.5 * (window_low + window_high);
    restart_readings();
    if (!offset_known) {
        usual_offset = middle;
        offset_known = true;
    } else if (std::fabs(middle - usual_offset) > MUSIC_DRIFT_LIMIT) {
        put_music_back(seconds);
    }
}
