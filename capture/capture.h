// Headless capture: the show drawn frame by frame at the fixed step from time 0, in an
// off-screen window of the capture's size, each frame read back upright and written out as
// a video with the soundtrack (raw frames piped to the system's ffmpeg; the container follows
// the file's extension) or as PNG files.
#pragma once
#include "shell/window.h"
#include <cstdint>

constexpr int64_t CAPTURE_DEFAULT_FPS = 60;      // frames per second when --fps is not given
constexpr int CAPTURE_FAILURE_STATUS = 2;        // exit status of a capture that failed
constexpr int CAPTURE_PATH_CAPACITY = 4096;      // bytes of a path the capture writes

// The latest frame taken with take_capture_frame: capture_height rows of capture_width RGB
// pixels, top row first. Made by open_capture_window.
extern unsigned char* capture_pixels;
extern int capture_width;   // pixels of the drawable, which is the whole frame written
extern int capture_height;

// Show time of frame n at the fixed step: n * D / N seconds, rounded once.
double capture_frame_time(int64_t n);

// The frames of a capture at the fixed step: the first one written (the first at or after
// `from`) and one past the last one drawn (before `to` when `to` is not negative, and never
// one whose demo_time lies after SHOW_END_TIME, where the timeline would end the process).
void capture_frame_range(double from, double to, int64_t* first, int64_t* end);

// Opens the window at window_width x window_height (off screen unless SDL_VIDEODRIVER says
// otherwise, audio output off unless SDL_AUDIODRIVER says otherwise), which runs the show's
// whole start-up, makes the read-back buffers and starts the clock at the fixed step, which
// must be set. False after one message on stderr.
bool open_capture_window();
// One frame pass of the main loop without the keys: draws the frame at demo_time, queues its
// read-back when asked, then reads the clock and shows the frame (end_frame).
void draw_capture_frame(bool read_back);
// Takes the oldest frame whose read-back was queued into capture_pixels.
void take_capture_frame();

// Writes an RGB image, `height` rows of `width` pixels, top row first, as a PNG file; false
// after one message on stderr naming the file.
bool write_png(const char* path, const unsigned char* rgb, int width, int height);

// The whole capture, once the options are read (capture_path set): checks the request, draws
// the frames and finishes the file. Returns the exit status, 0 when every frame of the range
// was written; the window is left open for leave_show to close.
int run_capture();
