// Watching controls on the soundtrack: where it starts, pause, mute, and its position set to
// follow a seek. Every call is safe without music (a silent show): it then does nothing.
#pragma once

// Where start_music starts the soundtrack, seconds into it, and whether paused there (a live
// show started later than 0, which first runs up to that moment unseen). 0 and false unless
// set before the start-up.
extern double music_start_position;
extern bool music_start_paused;

// Pauses the music where it is, or lets it go on from there.
void pause_music(bool paused);
// Silences the music, or gives it its own volume back; it goes on playing either way.
void mute_music(bool muted);
// The music's position becomes `seconds` into the soundtrack (started again when it had
// already played to its end), paused or playing as it was. Past the soundtrack's end the music
// stops. Returns false when there was no music to set.
bool set_music_position(double seconds);
