// The sync log: the space-bar taps of a run, written as text for lining the timeline up
// with the music.
#include "music/music.h"
#include "shell/clock.h"
#include "shell/content_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static int write_ticks(FILE* file)
{
    print_sync_log(file);
    return fclose(file);
}

int write_sync_log(const char* file_name)
{
    FILE* file = fopen(file_name, "w");
    if (!file) {
        fprintf(stderr, "music: cannot create %s: %s\n", file_name, strerror(errno));
        exit(1);
    }
    return write_ticks(file);
}

void write_sync_log_at_exit()
{
    if (sync_tick_count <= 0)
        return;
    // The folder the user started in, where they look for it; when that folder is not
    // writable (a system folder, a read-only medium), the user's state folder.
    char path[FOLDER_PATH_CAPACITY];
    FILE* file = start_folder_file(SYNC_LOG_FILE_NAME, path, sizeof path) ? fopen(path, "w") : nullptr;
    if (!file) {
        const int start_error = errno;
        if (!state_folder_file(SYNC_LOG_FILE_NAME, path, sizeof path)) {
            fprintf(stderr, "music: cannot create %s: %s, and there is no state folder\n", path,
                    strerror(start_error));
            exit(1);
        }
        file = fopen(path, "w");
    }
    if (!file) {
        fprintf(stderr, "music: cannot create %s: %s\n", path, strerror(errno));
        exit(1);
    }
    if (write_ticks(file) != 0) {
        fprintf(stderr, "music: cannot write %s: %s\n", path, strerror(errno));
        exit(1);
    }
    fprintf(stderr, "music: sync log written to %s\n", path);
}
