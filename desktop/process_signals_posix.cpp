// SIGHUP and SIGPIPE for the desktop and the capture.
#include "desktop/process_signals.h"
#include <signal.h>
#include <unistd.h>

static void on_hangup(int)
{
    kill(getpid(), SIGTERM);
}

void end_show_on_hangup()
{
    signal(SIGHUP, on_hangup);
}

void ignore_broken_pipes()
{
    signal(SIGPIPE, SIG_IGN);
}
