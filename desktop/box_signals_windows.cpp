// Windows sends no signal to a program while it shows a box: Ctrl-C and closing a console
// reach a console program only, and a message box is the program's own window, closed with it.
#include "desktop/box_signals.h"

void begin_box_signals()
{
}

int end_box_signals()
{
    return 0;
}
