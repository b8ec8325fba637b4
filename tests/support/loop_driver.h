// Driving the program's own loop and option parser from a test, as the real program would.
#pragma once
#include "core/clock.h"
#include "desktop/loop.h"
#include "program/options.h"
#include <SDL.h>
#include <string>
#include <vector>

// Runs loop passes until one has run with no event pending (the pass that draws a frame and
// acts on the keys) and returns its result, or the result of an earlier pass that ended the
// loop. exit_code is set when a quit message ended it.
inline PassResult run_until_frame_pass(int* exit_code)
{
    for (int i = 0; i < 100000; ++i) {
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        // A frame pass that goes on reads the clock; an event the system queued meanwhile
        // does not count as one.
        const int64_t counter_before = counter_now;
        const PassResult result = run_loop_pass(exit_code);
        if (result != PassResult::go_on || (!queued && counter_now != counter_before)) {
            return result;
        }
    }
    return PassResult::go_on;
}

// run_until_frame_pass for callers that only ask whether the loop goes on.
inline bool run_frame_pass()
{
    int exit_code = 0;
    return run_until_frame_pass(&exit_code) == PassResult::go_on;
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
