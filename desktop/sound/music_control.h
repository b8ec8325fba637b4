// Watching controls on the soundtrack: where it starts, pause, mute, its position set to follow
// a seek, and the music held to the show's clock. Every call is safe without music (a silent show): it then does nothing.
#pragma once

constexpr double MUSIC_DRIFT_LIMIT = 0.05;  // seconds the music may part from the clock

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
// Holds the playing music to the show's clock; `seconds` is the clock's time now. Called on
// every frame of the show on the real clock. The mixer's position runs ahead of what is heard
// by what the device holds, so the offset between it and the clock that all is well at is
// measured after each time the music is put in place (start, seek), over the first readings;
// later readings, taken together over a fraction of a second to smooth the steps the mixing
// moves in, are measured against it. No correction is made while they stay within
// MUSIC_DRIFT_LIMIT of it. Further off (the process stopped and continued, the sound starved
// on a busy machine), the music is put back where the clock says, at that offset, which puts
// the sound back where it was against the picture. Nothing happens while the music is paused,
// not playing, or absent.
void hold_music_to(double seconds);
// How many times hold_music_to has put the music back, since the start.
extern int music_corrections;
// set_music_position, then the music plays on from there. Music that was not put on yet starts
// playing at once, never paused for a moment in between (a pause there would put a gap into
// the sound just after a seek lands).
bool play_music_from(double seconds);
