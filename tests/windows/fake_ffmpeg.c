/* A stand-in for ffmpeg.exe in the Wine test, where no Windows ffmpeg is at hand: it takes
 * the raw frames on its standard input to the end and writes, into the file its last
 * argument names, how many bytes came and the arguments it was given. With FAKE_FFMPEG_FAIL
 * set it takes the frames, says why it fails on stderr, and ends with status 1. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    static char buffer[1 << 16];
    size_t got;
    unsigned long long total = 0;
    FILE* output;
    int i;
    _setmode(0, _O_BINARY);
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        total += got;
    }
    if (getenv("FAKE_FFMPEG_FAIL")) {
        fprintf(stderr, "[out#0] a first line\nError opening output file: stand-in failure\n");
        return 1;
    }
    output = fopen(argv[argc - 1], "wb");
    if (!output) {
        return 2;
    }
    fprintf(output, "%llu bytes;", total);
    for (i = 1; i < argc; ++i) {
        fprintf(output, " [%s]", argv[i]);
    }
    return fclose(output) == 0 ? 0 : 2;
}
