// Headless capture: the show drawn frame by frame at the fixed step from time 0, in an
// off-screen window of the capture's size, each frame read back upright and written out as
// a video with the soundtrack (raw frames piped to the system's ffmpeg; the container follows
// the file's extension) or as PNG files.
#pragma once
#include "capture/capture_frames.h"
#include <cstdint>

// The request, as the options give it.
extern const char* capture_path;  // --capture: video file, or folder for PNG frames when it
                                  // ends in '/'; null for a live show
extern double capture_to;         // --to, seconds of show time: written frames lie before it;
                                  // negative: to the end of the show
extern bool capture_overwrite;    // --overwrite: an existing file of the capture may be replaced

// The latest frame taken with take_capture_frame: capture_height rows of capture_width RGB
// pixels, top row first. Made by open_capture_window.
extern unsigned char* capture_pixels;
extern int capture_width;   // pixels of the drawable, which is the whole frame written
extern int capture_height;

// Opens the window at window_width x window_height (off screen unless SDL_VIDEODRIVER says
// otherwise, audio output off unless SDL_AUDIODRIVER says otherwise), which runs the show's
// whole start-up, makes the read-back buffers and starts the clock at the fixed step, which
// must be set. False after one message on stderr.
bool open_capture_window();
// One frame pass of the main loop without the keys: draws the frame at demo_time, queues its
// read-back when asked, then ends the frame as every frame ends (end_frame).
void draw_capture_frame(bool read_back);
// Takes the oldest frame whose read-back was queued into capture_pixels.
void take_capture_frame();

// The whole capture, once the options are read (capture_path set): checks the request, draws
// the frames from start_moment (desktop/watch.h) on and finishes the file. Returns the exit status, 0 when every frame of the range
// was written; the window is left open for leave_show to close.
int run_capture();
