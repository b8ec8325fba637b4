// Skimmed frames: frames run unseen on the way to a seek's landing (core/sequencer/fast_forward.h)
// in which each effect gives only the last of its repeated pieces (the last cube of the
// lattice, the last cell of a grid, the last particle's point). Every per-frame motion still
// moves, every state call of the cues is still made, and the last piece leaves the current
// colour, normal, texture coordinate and matrix that the whole figure leaves; only the driver's
// work on the pieces before it is saved, which is nearly all of a frame's cost.
#pragma once

// True while frames are skimmed; set by skim_unseen_frames alone.
extern bool skimming;

// Where a loop over the pieces first..last starts: at first normally, at last while skimming.
inline int first_piece(int first, int last)
{
    return skimming ? last : first;
}
