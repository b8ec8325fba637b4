// Watching controls on the soundtrack through SDL_mixer: pause, mute and seek on its one
// music channel. The music stays open throughout; only where and how loud it plays changes.
#include "desktop/sound/music_control.h"
#include "desktop/sound/music.h"

bool music_waits_for_position = false;

static bool music_paused = false;  // as set by pause_music

void pause_music(bool paused)
{
    music_paused = paused;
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

bool set_music_position(double seconds)
{
    if (!music_stream) {
        return false;
    }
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

bool play_music_from(double seconds)
{
    if (music_stream && !Mix_PlayingMusic()) {
        music_paused = false;
    }
    const bool placed = set_music_position(seconds);
    pause_music(false);
    return placed;
}
