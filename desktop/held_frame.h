// The frame on screen when the show is paused, kept in a frame buffer of its own so that it can
// be shown again when the window is exposed or resized, without drawing a frame of the show
// (which would move the show's per-frame motion on).
#pragma once

// Copies the picture in the back buffer (drawn, not yet shown) into the held frame. Leaves the
// frame buffer bindings and the scissor as they were. False when the driver has no frame
// buffer objects (nothing is held then).
bool hold_frame();
// Shows the held frame again: stretched over the picture's place in the drawable as it is
// now, then shown as swap_buffers shows a frame (bars and all). False, and nothing shown, when
// no frame is held or the driver refused the copy.
bool show_held_frame();
// Forgets the held frame. context_gone: it lived in a context already destroyed (F1), so no
// GL call is made for it.
void drop_held_frame(bool context_gone);
