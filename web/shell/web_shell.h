// The browser shell: the page (web/shell/index.html) loads the show's folder, asks
// "FullScreen?", and on the answer starts main (main_web.cpp), which opens the WebGL
// context, runs the show's start-up and draws one frame per animation frame. The page's
// JavaScript half is web/shell/library_web_shell.js; these are the calls between the two.
#pragma once
#include <cstdint>

// The sync log's file in emscripten's in-memory file system, offered by the page as sync.log.
constexpr const char* SYNC_LOG_PAGE_FILE = "/sync.log";

// The quit message: posted by platform_post_quit, taken by the next frame.
extern bool quit_posted;
extern int quit_code;

// Stops taking the page's key and fullscreen events (the show is over).
void stop_listening();

extern "C" {
// --- Implemented in library_web_shell.js ---
// Makes the canvas's WebGL 1 context (no antialiasing, no alpha, a depth buffer) with
// emscripten's GL 1.1 emulation on it, and makes it current. 0 when WebGL is missing.
int web_page_create_context();
// Starts the soundtrack that the page decoded while loading (Web Audio), from its start;
// 0 after one "music: ..." line when there is none to play.
int web_page_start_music(const char* file_name);
void web_page_stop_music();
// The soundtrack from `seconds` of show time on (a seek's landing, a resume).
void web_page_play_music_at(double seconds);
void web_page_mute_music(int muted);
// The show was paused (1) or goes on (0): the page may say so.
void web_page_paused(int paused);
// The show is over with `status` (0 Escape, 1 its end); log_file names the sync log to
// offer for download, empty when no tick was recorded.
void web_page_show_ended(int status, const char* log_file);
// Test hook: the frame's pixels (width x height RGBA, bottom row first) for the page's
// listener.
void web_page_hand_out_frame(int frame, const uint8_t* rgba, int width, int height);
// Test hook: a GL error left by a frame (or by the start-up, frame -1).
void web_page_gl_error(int frame, int error);
// The page has drawn `frames` frames, the last one at show time demo_seconds, which took
// draw_ms milliseconds of real time to draw.
void web_page_frame_done(int frames, double demo_seconds, double draw_ms);
}
