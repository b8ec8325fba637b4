/*
 * Holds a null music stream and channel 0; start_music always returns 1 and stop_music 0, neither
 * changing that state.
 */
#include "music/music.h"

Mix_Music* music_stream = nullptr;
int music_channel = 0;

int start_music(const char*) { return 1; }
int stop_music(Mix_Music*) { return 0; }
