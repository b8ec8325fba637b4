// Headless capture: the show drawn frame by frame at the fixed step from time 0, in an
// off-screen window, each frame read back upright and written out as an H.264/AAC MP4
// (raw frames piped to the system's ffmpeg, muxed with the soundtrack) or as PNG files.
#pragma once
#include "shell/window.h"
#include <cstdint>

constexpr int64_t CAPTURE_DEFAULT_FPS = 60;      // frames per second when --fps is not given
constexpr int CAPTURE_FAILURE_STATUS = 2;        // exit status of a capture that failed
constexpr int CAPTURE_PATH_CAPACITY = 4096;      // bytes of a path the capture writes

// The latest frame read back: SHOW_HEIGHT rows of SHOW_WIDTH RGB pixels, top row first.
extern unsigned char capture_pixels[SHOW_WIDTH * SHOW_HEIGHT * 3];

// Show time of frame n at the fixed step: n * D / N seconds, rounded once.
double capture_frame_time(int64_t n);

// The frames of a capture at the fixed step: the first one written (the first at or after
// `from`) and one past the last one drawn (before `to` when `to` is not negative, and never
// one whose demo_time lies after SHOW_END_TIME, where the timeline would end the process).
void capture_frame_range(double from, double to, int64_t* first, int64_t* end);

// Opens the window (off screen unless SDL_VIDEODRIVER says otherwise, audio output off unless
// SDL_AUDIODRIVER says otherwise), which runs the show's whole start-up, and starts the clock
// at the fixed step, which must be set. False after one message on stderr.
bool open_capture_window();
// One frame pass of the main loop without the keys: draws the frame at demo_time, reads it
// into capture_pixels when asked, then reads the clock and shows the frame (end_frame).
void draw_capture_frame(bool read_back);

// Writes an RGB image, `height` rows of `width` pixels, top row first, as a PNG file; false
// after one message on stderr naming the file.
bool write_png(const char* path, const unsigned char* rgb, int width, int height);

// The whole capture, once the options are read (capture_path set): checks the request, draws
// the frames and finishes the file. Returns the exit status, 0 when every frame of the range
// was written; the window is left open for leave_show to close.
int run_capture();
