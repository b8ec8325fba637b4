// The display on Windows: the desktop is always there for a program that runs in a session,
// and its loss ends the process through the window messages, not through a broken connection.
#include "desktop/display_watch.h"

bool display_lost = false;

bool check_display()
{
    return true;
}

void watch_display(WayOut)
{
}

void end_if_display_lost()
{
}

bool boxes_have_a_display()
{
    return true;
}
