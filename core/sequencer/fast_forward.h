// Fast-forward: frames of the show run without being seen, and the show's per-frame state
// put back as a fresh start has it. Together they reach any moment of the show as a run from
// its start would reach it, without paying for the pixels of the frames on the way.
#pragma once

// How frames run unseen keep their pixels from being made.
enum class UnseenMethod {
    best,                // conditional_render where the context offers it, else empty_scissor
    conditional_render,  // rendering conditional on a query that counted no samples (GL 3.0):
                         // the driver drops each draw and clear before any vertex work
    empty_scissor,       // a scissor box without pixels (any GL): draws are transformed and
                         // set up, but nothing is rasterised
};
extern UnseenMethod unseen_method;  // the method asked for; best unless a test or bench says

// Between begin_unseen_frames and end_unseen_frames, draw_frame runs unseen: the caller sets
// demo_time for each frame and calls draw_frame as for a frame that is seen. Every cue runs
// and gives every GL command, so every piece of per-frame state (motion, ramps, fades, the
// random sequence) and of GL state carried from frame to frame comes out as if the frames had
// been drawn; only rasterising is skipped. What that leaves for the next frame seen:
// - the colour and depth buffers keep whatever they held: every frame of the show clears both
//   before it draws anything, so no frame needs the pixels of an earlier one;
// - the blur's texture has the internal format of the last copy made into it but undefined
//   pixels: every frame that draws the blur copies into it first.
// Needs the GL context current. Returns the method used (never best).
UnseenMethod begin_unseen_frames();
// Between begin_unseen_frames and end_unseen_frames, the frames can also be skimmed
// (core/skim.h): each effect gives only the last of its repeated pieces, and the blur's copies
// are left out. What a frame run unseen leaves for the next one comes out the same, at a small
// part of its cost. skim_unseen_frames(false) settles what skimming left out (the lattice's
// table of sizes, the blur texture's format), so that the state is that of frames run whole.
void skim_unseen_frames(bool on);
// Skimming stopped, and rasterising as it was before begin_unseen_frames, the scissor test and
// box included.
void end_unseen_frames();

// Puts every piece of per-frame state back as a fresh start of the program has it once its
// start-up is over: the random sequence from its first value and the tables drawn from it,
// each effect's per-call state, the light ramps, fades and levels, the field of view, and the
// GL state the cues carry from frame to frame (lighting and the light, fog, blending,
// texturing and texture generation, the depth test, the clear colour, the projection and the
// modelview matrix, the current colour, normal and texture coordinate, the point size, the
// blur's texture and the texture bound). The pictures, the quadric and the music are kept:
// the show never changes them. The clock and the pixels are the caller's.
void rewind_show();

// The loading picture again, its bar filled to `progress` (0 to 1) of its length, for a run of
// frames unseen that takes a while: drawn in the picture's place over whatever the buffer
// holds, and not shown (the caller swaps). Only between runs of unseen frames. Every piece of
// GL state it changes is put back, so the frames run afterwards come out as if it had not been
// drawn.
void draw_loading_picture(float progress);
