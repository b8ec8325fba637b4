// Watching the live show like a film: pause, mute, seeks of ten seconds either way, back to
// the start, and a start at any moment (--from). A seek runs the frames between unseen and
// skimmed (core/sequencer/fast_forward.h), a slice of them per pass of the loop, so that the
// loop keeps taking events; the clock and the music then start at the new moment. A seek that
// takes longer than a glance says so: the title names where it goes and the loading picture's
// bar shows how far it has come.
#pragma once
#include "core/sequencer/seek.h"
#include <SDL.h>


constexpr double UNSEEN_DEFAULT_FPS = 60.0;  // frames a second run unseen without --max-fps or --fps
constexpr double SEEK_SLICE = 0.03;          // seconds of unseen frames per pass of the loop
constexpr double SEEK_FEEDBACK_PERIOD = 0.1; // seconds between two pictures of the bar

extern bool show_paused;   // P or Pause: the clock and the music stand still, no frame is drawn
extern bool music_muted;   // M
extern double start_moment;  // --from, seconds of show time: the first moment shown (live) or
                             // written out (capture); 0 when not given
// Seconds a seek runs before the title and the loading picture show where it goes (a glance).
extern double seek_feedback_after;

// The moment on screen: that of the frame shown (or held, paused), seconds. Before any frame
// of the show, 0; once a seek has landed, its landing until the frame there is drawn.
double shown_moment();
// Where the seek keys count from: where a seek under way lands, otherwise the moment on screen.
double show_time();
// What a sync tick records: where a seek under way lands; paused, the moment on screen;
// otherwise demo_time, the moment of the frame being drawn next.
float tick_moment();

// A seek to `seconds` (clamped to the show's span; landing past its end ends the show as its
// end does). from_start: the show is rewound first (rewind_show) and every frame from 0 runs
// unseen, as after a fresh start; otherwise the frames from demo_time on run. The music waits
// until the seek lands, then plays from there. Needs the window open and the clock started.
void seek_show(double seconds, bool from_start);
// Before the first window of a live show that starts later than 0 (--from): the start-up
// then opens the music without putting it on, and the seek puts it on where it lands.
void prepare_start_at();

// True while the loop draws no frame of the show: paused, or seeking.
bool watch_holds_frames();
// The loop's pass instead of a frame while watch_holds_frames: a slice of the seek (landing
// when it is done; after seek_feedback_after, the title and the bar between slices), or,
// paused, a wait of up to 0.1 s for an event and the held frame shown again when the window
// needs it.
void run_held_pass();
// Between draw_frame and the frame's swap: the frame drawn becomes the moment on screen, and
// when a pause key was pressed the frame is kept for showing again while paused
// (desktop/held_frame.h).
void note_frame_drawn();
// After each pass that is not an event's: acts on P and Pause (pause and resume), M (mute),
// Left and Right (a seek of SEEK_STEP back or forward from the moment on screen; back runs
// from the start) and Home (to 0). Each press counts once, when the pass sees the key held; a
// press released before that does not count (unlike space, F1 and Escape, whose flags are
// latched).
void act_on_watch_keys();
// Window events the watch needs: while paused, an exposed or resized window shows the held
// frame again.
void note_watch_event(const SDL_Event& event);
// After F1 rebuilt the window and the context: the held frame went with the old context, so
// while paused the frame at demo_time is drawn once into the new one and held; the title says
// again what it said.
void watch_window_rebuilt();
