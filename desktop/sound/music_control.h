// Watching controls on the soundtrack: where it starts, pause, mute, and its position set to
// follow a seek. Every call is safe without music (a silent show): it then does nothing.
#pragma once

// Set before the start-up of a live show that starts later than 0 (and first runs up to that
// moment unseen): start_music then opens the soundtrack without putting it on, so not a sample
// plays before the first set_music_position starts it there. False unless set.
extern bool music_waits_for_position;

// Pauses the music where it is, or lets it go on from there.
void pause_music(bool paused);
// Silences the music, or gives it its own volume back; it goes on playing either way.
void mute_music(bool muted);
// The music's position becomes `seconds` into the soundtrack (started again when it had
// already played to its end), paused or playing as it was. Past the soundtrack's end the music
// stops. Returns false when there was no music to set.
bool set_music_position(double seconds);
// set_music_position, then the music plays on from there. Music that was not put on yet starts
// playing at once, never paused for a moment in between (a pause there would put a gap into
// the sound just after a seek lands).
bool play_music_from(double seconds);
