// Driving the program's own loop and option parser from a test, as the real program would.
#pragma once
#include "shell/clock.h"
#include "shell/options.h"
#include <SDL.h>
#include <string>
#include <vector>

// Runs loop passes until one draws a frame (the event queue was empty); false when the loop
// ended or the window was lost instead.
inline bool run_frame_pass()
{
    int exit_code = 0;
    for (int i = 0; i < 100000; ++i) {
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        if (run_loop_pass(&exit_code) != PassResult::go_on) {
            return false;
        }
        if (!queued) {
            return true;
        }
    }
    return false;
}

// Parses args as the command line after the program's name; `joined` gets them spaced out,
// for the failure trace.
inline OptionsVerdict parse_args(const std::vector<const char*>& args, std::string* joined)
{
    std::vector<char*> argv{const_cast<char*>("qorvel-demo")};
    joined->clear();
    for (const char* a : args) {
        argv.push_back(const_cast<char*>(a));
        *joined += std::string(" ") + a;
    }
    return parse_options(static_cast<int>(argv.size()), argv.data());
}
