// The sync log: the space-bar taps of a run, written as text for lining the timeline up
// with the music. The taps are a person's work: when no folder takes the file, the same
// text goes to stderr rather than nowhere.
#include "desktop/sync_log.h"
#include "core/clock.h"
#include "desktop/content_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr size_t WHY_CAPACITY = FOLDER_PATH_CAPACITY + 128;  // bytes of one reason

// The log into `path`; false with the reason in `why` when it cannot be created or written.
// A file left half written is removed: the whole log then goes elsewhere.
static bool write_ticks(const char* path, char* why, size_t why_size)
{
    FILE* file = fopen(path, "w");
    if (!file) {
        snprintf(why, why_size, "cannot create %s (%s)", path, strerror(errno));
        return false;
    }
    print_sync_log(file);
    const bool failed = ferror(file) != 0;
    if (fclose(file) != 0 || failed) {
        snprintf(why, why_size, "cannot write %s (%s)", path, strerror(errno));
        remove(path);
        return false;
    }
    return true;
}

int write_sync_log(const char* file_name)
{
    char why[WHY_CAPACITY];
    if (!write_ticks(file_name, why, sizeof why)) {
        fprintf(stderr, "sync: %s\n", why);
        return -1;
    }
    return 0;
}

bool write_sync_log_at_exit()
{
    if (sync_tick_count <= 0)
        return true;
    // The folder the user started in (on Windows the program's), where they look for it; when
    // that folder does not take it (a system folder, a read-only medium, a full disk), the
    // user's state folder.
    char path[FOLDER_PATH_CAPACITY];
    char start_why[WHY_CAPACITY];
    if (!log_folder_file(SYNC_LOG_FILE_NAME, path, sizeof path))
        snprintf(start_why, sizeof start_why, "the starting folder's path is too long");
    else if (write_ticks(path, start_why, sizeof start_why)) {
        fprintf(stderr, "sync: log written to %s\n", path);
        return true;
    }
    char state_why[WHY_CAPACITY];
    if (!state_folder_file(SYNC_LOG_FILE_NAME, path, sizeof path))
        snprintf(state_why, sizeof state_why, "no state folder could be made");
    else if (write_ticks(path, state_why, sizeof state_why)) {
        fprintf(stderr, "sync: log written to %s\n", path);
        return true;
    }
    fprintf(stderr, "sync: %s, and %s; the log follows\n", start_why, state_why);
    print_sync_log(stderr);
    fflush(stderr);
    return false;
}
