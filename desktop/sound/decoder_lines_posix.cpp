// The sound libraries' own lines kept off the terminal on a POSIX system: alsa-lib's error
// printing, and mpg123's warnings while the mixer opens a file.
#include "desktop/sound/decoder_lines.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>

// alsa-lib's own error lines ("ALSA lib pcm.c:...: Unknown PCM default", eight of them
// without a sound card) would come before the program's one line at every opening. SDL loads
// libasound.so.2 itself when it probes ALSA; the handler set here, in the same library,
// replaces its printing. The library stays loaded for the rest of the run.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* format, ...);
static void ignore_alsa_error(const char*, int, const char*, int, const char*, ...)
{
}
void quiet_alsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler)
        set_handler(ignore_alsa_error);
}

// The MP3 decoder (mpg123, inside SDL_mixer) prints its own warnings on stderr while the
// mixer opens a file: "Warning: Xing stream size off by more than 1%, ..." for a file cut
// short, "[src/libmpg123/parse.c:...] warning: ..." for one it cannot follow. They name no
// file and come before the program's own line, so around the open stderr goes into a
// memory file, read back as the decoder's words and kept off the terminal.
HeldStderr hold_stderr()
{
    HeldStderr held;
    fflush(stderr);
    held.memory = memfd_create("qorvel-decoder-lines", MFD_CLOEXEC);
    held.saved = held.memory < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (held.saved < 0 || dup2(held.memory, STDERR_FILENO) < 0) {
        if (held.saved >= 0)
            close(held.saved);
        if (held.memory >= 0)
            close(held.memory);
        return HeldStderr{};
    }
    return held;
}

// Puts stderr back; true when anything was written while it was held.
bool release_stderr(HeldStderr held)
{
    if (held.memory < 0)
        return false;
    fflush(stderr);
    dup2(held.saved, STDERR_FILENO);
    close(held.saved);
    const bool written = lseek(held.memory, 0, SEEK_END) > 0;
    close(held.memory);
    return written;
}
