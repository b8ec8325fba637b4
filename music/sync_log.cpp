// The sync log: the space-bar taps of a run, written as text for lining the timeline up
// with the music.
#include "music/music.h"
#include "shell/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int write_sync_log(const char* file_name)
{
    FILE* file = fopen(file_name, "w");
    if (!file) {
        fprintf(stderr, "music: cannot create %s: %s\n", file_name, strerror(errno));
        exit(1);
    }
    fprintf(file, "Syncronisation Log:\n");
    fprintf(file, "-------------------\n");
    int count = sync_tick_count < SYNC_TICK_CAPACITY ? sync_tick_count : SYNC_TICK_CAPACITY;
    for (int i = 0; i < count; ++i)
        fprintf(file, "Tick: %i: %f seconds.\n", i, static_cast<double>(sync_ticks[i]));
    return fclose(file);
}

void write_sync_log_at_exit()
{
    if (sync_tick_count > 0)
        write_sync_log(SYNC_LOG_FILE_NAME);
}
