// The display as seen from outside the program: a live show needs one to start, and it can
// go away while the show plays (the X server killed or crashed, the session ended).
#pragma once

// Set when the connection to the X server died. From then on no X or GL call may be made:
// the window and the context live on that connection, and leave_show skips their teardown.
extern bool display_lost;

// For a live show, before anything is asked or opened: true when a display can be reached
// (or SDL_VIDEODRIVER names a driver other than x11, which is the user's choice); otherwise
// false after one line on stderr naming the cause. Also keeps SDL from settling for its
// off-screen driver when the display named cannot be opened, which would play the show unseen.
bool check_display();

// The program's one way out, which never returns (leave_show).
using WayOut = void (*)(int status);

// Makes a lost X connection end the show within a frame: one line on stderr, then
// leave(DISPLAY_LOST_STATUS), which must not touch the window (display_lost is set first).
// Installed once, before the video system starts; SDL's connection goes through the same
// Xlib, so it applies there too.
void watch_display(WayOut leave);

// Whether a message box has somewhere to be shown: without any display SDL would try each
// kind of box in turn (zenity's among them, which then prints a toolkit's warnings), all in
// vain.
bool boxes_have_a_display();

// For a message box that could not be shown: SDL shows each box from a forked helper, and
// when the X server goes away under the box only the helper notices. If the display that
// answered check_display no longer does, ends the show as a lost connection does (never
// returns); otherwise, or before watch_display, returns at once.
void end_if_display_lost();
