// Windows has no SIGHUP: a session that ends closes the show's window, which ends the show
// as closing it by hand does. A write to a pipe whose reader is gone fails there without any
// signal.
#include "desktop/process_signals.h"

void end_show_on_hangup()
{
}

void ignore_broken_pipes()
{
}
