// The soundtrack, played once from a copy of the MP3 file held in memory.
#pragma once
#include <SDL_mixer.h>

extern Mix_Music* music_stream;   // the open music; null while none is open
// The mixer has a single music channel: this holds the result of putting the music on it,
// 0 when it plays, -1 when playing failed.
extern int music_channel;

// Opens the audio output, reads the whole file into memory and starts playing it once.
// 0 when the music plays; 1 on any failure, after one line on stderr naming the cause, with
// everything opened on the way shut again (the show then runs silently). While music is
// open, a further call keeps it playing where it is and returns 0. Once no sound device
// could be opened, or the device was lost, every later call returns 1 without a word: the
// whole run is silent, with one line about it.
int start_music(const char* file_name);
// Closes the given music, frees its file image, closes the audio output; always 0, safe
// when nothing was started.
int stop_music(Mix_Music* stream);
// The audio output went away during the show (SDL_AUDIODEVICEREMOVED): one line on stderr,
// then the music is stopped as by stop_music; the show's clock is not the music's, so the
// pictures go on in step. Nothing happens when no music output is open.
void sound_device_lost();
