// Whether an MP3 stream is whole, from its frames and the count its own Xing/Info header
// gives. SDL_mixer plays a file cut short as far as it decodes without a word, and its
// decoder's warning about it comes only when the cut is more than 1 % of the file.
#pragma once

struct Mp3Completeness {
    bool cut_short = false;          // fewer bytes or frames than the header counts, or the
                                     // last frame cut off inside
    long bytes_present = 0;          // from the first frame to the end of the data
    long bytes_expected = 0;         // the header's byte count; 0 when it gives none
    double seconds_present = -1.0;   // played by the frames that are there; negative when
                                     // unknown (the frames could not be followed to the end)
    double seconds_expected = -1.0;  // the header's frame count as time; negative when none
};

// Reads the frames of `stream` (an MP3 file after its ID3v2 tags, `length` bytes). Data the
// frames cannot be followed through (a trailing tag, damage inside) ends the walk without a
// verdict from it; the header's byte count still counts. Not an MP3 at all: nothing cut.
Mp3Completeness check_mp3_frames(const unsigned char* stream, long length);
