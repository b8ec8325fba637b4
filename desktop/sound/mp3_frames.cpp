// MPEG audio frames walked one header at a time, and the Xing/Info header LAME writes into
// the first frame (frame and byte counts of the whole stream), to tell a file cut short.
#include "desktop/sound/mp3_frames.h"

namespace {

constexpr long FIRST_FRAME_SEARCH = 65536;  // bytes searched for the first frame

struct FrameHeader {
    long length = 0;     // bytes, header included
    int samples = 0;     // a channel's samples in the frame
    int rate = 0;        // Hz
    int side_info = 0;   // bytes of Layer III side information after the header
};

// Bit rates in kbit/s by bitrate index 1 to 14: MPEG-1 layers I, II, III, then MPEG-2 and
// 2.5 layer I, then their layers II and III.
constexpr int BIT_RATES[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int SAMPLE_RATES[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

// The frame whose 4-byte header starts at p, or false for bytes that are no header (free
// format included: its frame length is not in the header).
bool read_header(const unsigned char* p, FrameHeader* frame)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int version = (p[1] >> 3) & 3;  // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layer = 4 - ((p[1] >> 1) & 3);  // 4: reserved
    const int bitrate_index = p[2] >> 4;
    const int rate_index = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    const bool mono = (p[3] >> 6) == 3;
    if (version == 1 || layer == 4 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) {
        return false;
    }
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const long bit_rate = BIT_RATES[table][bitrate_index - 1] * 1000L;
    frame->rate = SAMPLE_RATES[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 1) {
        frame->samples = 384;
        frame->length = (12 * bit_rate / frame->rate + padding) * 4;
    } else {
        frame->samples = layer == 3 && !mpeg1 ? 576 : 1152;
        frame->length = frame->samples / 8 * bit_rate / frame->rate + padding;
    }
    frame->side_info = layer != 3 ? 0 : mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return true;
}

long read_be32(const unsigned char* p)
{
    return (static_cast<long>(p[0]) << 24) | (static_cast<long>(p[1]) << 16) | (p[2] << 8) | p[3];
}

// A header at `at` whose frame ends at the end of the data or where another header starts:
// one header alone may be chance bytes.
bool frame_starts(const unsigned char* stream, long length, long at, FrameHeader* frame)
{
    if (length - at < 4 || !read_header(stream + at, frame)) {
        return false;
    }
    const long next = at + frame->length;
    FrameHeader following;
    return next == length || (next < length && length - next >= 4 && read_header(stream + next, &following));
}

}  // namespace

Mp3Completeness check_mp3_frames(const unsigned char* stream, long length)
{
    Mp3Completeness result;
    FrameHeader frame;
    long at = 0;
    while (at < length && at < FIRST_FRAME_SEARCH && !frame_starts(stream, length, at, &frame)) {
        ++at;
    }
    if (at >= length || at >= FIRST_FRAME_SEARCH) {
        return result;
    }
    result.bytes_present = length - at;

    // The Xing/Info header ("Info" for constant bit rates) fills a first frame of silence.
    long frames_expected = -1;
    bool tag_frame = false;
    const long tag = at + 4 + frame.side_info;
    if (frame.side_info > 0 && tag + 16 <= at + frame.length && tag + 16 <= length &&
        (read_be32(stream + tag) == 0x58696E67 || read_be32(stream + tag) == 0x496E666F)) {  // "Xing", "Info"
        tag_frame = true;
        const long flags = read_be32(stream + tag + 4);
        long field = tag + 8;
        if ((flags & 1) != 0) {
            frames_expected = read_be32(stream + field);
            result.seconds_expected = static_cast<double>(frames_expected) * frame.samples / frame.rate;
            field += 4;
        }
        if ((flags & 2) != 0) {
            result.bytes_expected = read_be32(stream + field);
        }
    }

    // Every frame from the first; the tag's frame holds no sound.
    long frames = tag_frame ? -1 : 0;
    double seconds = 0.0;
    bool cut_in_frame = false;
    bool reached_end = false;
    for (;;) {
        if (at == length) {
            reached_end = true;
            break;
        }
        if (length - at < 4) {
            // The start of a header and no more.
            cut_in_frame = stream[at] == 0xFF;
            reached_end = !cut_in_frame;
            break;
        }
        if (!read_header(stream + at, &frame)) {
            break;
        }
        if (at + frame.length > length) {
            cut_in_frame = true;
            break;
        }
        if (frames >= 0) {
            seconds += static_cast<double>(frame.samples) / frame.rate;
        }
        ++frames;
        at += frame.length;
    }
    if (reached_end || cut_in_frame) {
        result.seconds_present = seconds;
    }
    result.cut_short = cut_in_frame || (result.bytes_expected > 0 && result.bytes_present < result.bytes_expected) ||
                       (reached_end && frames_expected > 0 && frames < frames_expected);
    return result;
}
