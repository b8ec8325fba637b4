// Where the show lands in the drawable: the show keeps its own 640x480 coordinates, and the
// largest 4:3 rectangle centred in the drawable shows them, at the drawable's own pixels.
// Outside it the bars are black. A 640x480 drawable is the picture itself, pixel for pixel.
// Also the show's perspective projection into that picture. Core: GL only.
#pragma once

// The show's own size: every window is opened at it and every cue draws in its coordinates.
constexpr int SHOW_WIDTH = 640;   // pixels
constexpr int SHOW_HEIGHT = 480;  // pixels
// The smallest drawable the show is drawn into: the blur's 128x128 corner must fit inside
// the picture. The desktop refuses smaller sizes, the browser draws at least this many pixels.
constexpr int SHOW_MIN_WIDTH = 320;
constexpr int SHOW_MIN_HEIGHT = 240;

struct ShowView {
    int drawable_width;   // pixels of the whole drawable
    int drawable_height;
    int x;                // lower-left pixel of the picture in the drawable (GL's origin)
    int y;
    int width;            // pixels of the picture, 4:3
    int height;
};
extern ShowView show_view;
extern float field_of_view;  // vertical field of view of set_projection, degrees

// Fits the picture to a drawable of that many pixels, in the current GL context: when it does
// not fill the drawable, the scissor test is switched on around it, so that the show's clears
// stay inside. A drawable without area keeps the last fit.
void fit_show_view(int drawable_width, int drawable_height);
// The viewport for a width x height stretch of the show's coordinates from its origin, scaled
// into the picture: the whole picture for 640x480.
void set_show_viewport(int width, int height);
// Before the frame is shown: the bars black, and the alpha channel opaque where the window
// system would let the desktop show through (alpha_matters). Leaves the GL state as it was.
void finish_show_picture(bool alpha_matters);
// Viewport and perspective (field_of_view) for a width x height stretch of the show's
// coordinates (640x480: the whole picture, wherever it lies in the drawable); leaves the
// modelview matrix current and reset to the identity.
void set_projection(int width, int height);
// The viewport becomes the render texture's 128x128 pixels at the picture's lower-left
// corner; the projection stays, so the whole view is squeezed into it.
// copy_to_render_texture restores the viewport.
void set_render_texture_viewport();
