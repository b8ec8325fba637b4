// On Windows SDL's sound goes through WASAPI or DirectSound, which print nothing, and the
// mixer decodes MP3 with dr_mp3, which prints nothing either: there is nothing to hold.
#include "desktop/sound/decoder_lines.h"

void quiet_alsa()
{
}

HeldStderr hold_stderr()
{
    return HeldStderr{};
}

bool release_stderr(HeldStderr)
{
    return false;
}
