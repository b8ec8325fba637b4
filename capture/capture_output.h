// Where a capture's frames go once drawn: read back from GL one frame late (so that the
// driver draws one frame while the next one's commands are given), turned upright, and
// written on a thread of their own, either as raw RGB into ffmpeg's pipe (which muxes the
// soundtrack into a video whose container follows the file's extension) or as PNG files.
#pragma once
#include <cstddef>
#include <cstdint>

// The containers a video capture can be, by the path's extension.
enum class VideoContainer { none, mp4, mov, mkv, webm };
// The container for a path's extension (case ignored); none when it is not one of them.
VideoContainer container_for(const char* path);

// --- Temporary files and final names ---

// (Implemented by the system's side, capture_system_*.cpp.)
// Creates, exclusively, a new empty temporary file beside `final_path`, named
// "<final_path>.XXXXXX.partial" (six random letters or digits), so that no other capture
// shares it; its name goes to `temp` (capacity CAPTURE_PATH_CAPACITY + 16 is enough). Returns
// its open descriptor, or -1 with errno set.
int make_partial_file(const char* final_path, char* temp, size_t capacity);
// Gives the finished `temp` its final name. Unless `replace`, a file already under that name
// (one that appeared while the capture ran) is left as it is and EEXIST returned. 0 when
// renamed, else the errno of the failure; `temp` is still there after any failure.
int publish_file(const char* temp, const char* final_path, bool replace);
// Removes a temporary file the capture gives up. 0 when it is gone, else the errno.
int remove_partial_file(const char* temp);

// --- Reading frames back (main thread, GL context current) ---

// Makes what reading back width x height frames needs: two frame buffers of that size that
// frames are drawn into in turn (or, with multisampling, none: frames are then drawn into the
// window and read at once). False after one line on stderr.
bool start_frame_reads(int width, int height);
// Before a frame is drawn: binds the frame buffer it is drawn into.
void begin_frame_draw();
// After a frame is drawn: queues its read-back, which completes while the next is drawn.
void queue_frame_read();
// After a frame is drawn and its read-back queued, if any: the next frame goes to the other
// frame buffer.
void end_frame_draw();
// Frames queued and not yet taken (at most two).
int frames_in_flight();
// Takes the oldest queued frame, upright (top row first), into `rgb`; waits for it if needed.
void take_frame(unsigned char* rgb);

// --- Writing frames out (a thread of its own) ---

// Starts the writer for frames of width x height: into ffmpeg's pipe (to_encoder) or as
// PNG files frame_NNNNNN.png in `folder`, each written under a temporary name of its own and
// renamed when whole, replacing a frame file only when `replace`. False after one line on
// stderr.
bool start_frame_writer(int width, int height, bool to_encoder, const char* folder, bool replace);
// A buffer to fill with the next frame to write, waiting while every buffer is being
// written; null once the writer has failed.
unsigned char* next_frame_to_write();
// Hands the buffer from next_frame_to_write over to the writer as frame number n.
void write_frame(int64_t n);
// Waits until every frame handed over is written (or abandons the rest when `abandon`), and
// ends the writer. True when all were written.
bool stop_frame_writer(bool abandon);
// Frames written so far, and the writer's problem (a few words without the "capture: " tag;
// empty when none).
int64_t frames_written();
const char* frame_writer_problem();
// A frame's temporary file that the writer could not remove after its problem, with the
// reason ("frames/frame_000012.png.Ab3xY9.partial (cannot remove it: Permission denied)");
// empty when none was left.
const char* frame_writer_left_behind();

// --- ffmpeg ---

// Starts ffmpeg reading width x height raw RGB frames at the fixed step on a pipe (fed by
// the frame writer) and writing `output` in `container`, with the soundtrack from
// `music_from` seconds for `music_length` seconds when `with_music`. ffmpeg's own words are
// kept for the report of a failure (capture_failure.h). False after one line on stderr.
bool start_encoder(const char* ffmpeg, const char* output, VideoContainer container, int width,
                   int height, double music_from, double music_length, bool with_music);
// Closes the pipe and waits for ffmpeg; true when it finished the file. A failure is noted for
// the capture's report (capture_failure.h). `discard`: the file is thrown away, so ffmpeg is
// killed rather than left to finish it.
bool finish_encoder(bool discard);

// Writes an RGB image, `height` rows of `width` pixels, top row first, as a PNG file; false
// after one message on stderr naming the file.
bool write_png(const char* path, const unsigned char* rgb, int width, int height);
