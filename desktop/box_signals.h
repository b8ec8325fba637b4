// SIGINT, SIGTERM and SIGHUP while a message box is up. SDL shows a box from a process of
// its own (a forked copy of the program on X11, zenity otherwise) and waits for it to end,
// so without this a signal either waits for the answer (SDL's handler only queues a quit)
// or kills the program and leaves the box on screen (no handler yet).
#pragma once

// From here until end_box_signals the three signals are noted instead of acted on, and
// once one is, every process the calling thread has started (the box's) is killed, again
// and again while the box call lasts, since SDL tries another kind of box when one fails.
// A forked copy of the program that receives one of them ends at once with _exit.
// Call on the thread that shows the box.
void begin_box_signals();

// Puts back the handlers that were there before (SDL's own once video is up) and returns
// the signal noted since begin_box_signals, or 0.
int end_box_signals();
