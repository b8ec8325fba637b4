// The whole program.
#pragma once

// Reads the options, then shows the show live (asking "FullScreen?" unless an option chose)
// or captures it to a file. Returns only when the options end the program (help, version, a
// bad option, a content folder that cannot be entered); every other way out goes through
// leave_show.
int demo_main(int argc, char** argv);
