// The sync log: the space-bar taps of a run (core/clock.h records them), written as text for
// lining the timeline up with the music. The way out (desktop/leave_show.h) writes it.
#pragma once

constexpr const char* SYNC_LOG_FILE_NAME = "sync.log";

// Writes the sync log for sync_ticks into file_name: 0, or -1 after one "sync: ..." line
// on stderr when the file cannot be created or written.
int write_sync_log(const char* file_name);
// At the end of a run, however it ends: writes SYNC_LOG_FILE_NAME if any tick was recorded,
// in the folder the user started in (desktop/content_folder.h) or, when that folder does not
// take it, in the user's state folder, and says where in one line on stderr. When neither
// takes it, one line says why and the log's own lines follow on stderr; then false (the
// caller decides the exit status). True when written, or when there was nothing to write.
bool write_sync_log_at_exit();
