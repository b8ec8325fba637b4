#include "music/music.h"

int write_sync_log(const char*) { return 0; }
void write_sync_log_at_exit() {}
