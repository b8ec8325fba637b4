// The monotonic clock over Windows' performance counter. Sleeps go through a waitable timer
// at the system's finest timer period, then yield for the last part, since a plain Sleep
// may oversleep by a whole scheduler tick (15.6 ms by default).
#include "desktop/monotonic.h"
#include <windows.h>

static int64_t counter_frequency()
{
    static int64_t frequency = 0;
    if (frequency == 0) {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        frequency = value.QuadPart;
    }
    return frequency;
}

int64_t monotonic_ns()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const int64_t frequency = counter_frequency();
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return count.QuadPart / frequency * 1000000000 + count.QuadPart % frequency * 1000000000 / frequency;
}

double monotonic_seconds()
{
    return static_cast<double>(monotonic_ns()) * 1e-9;
}

void sleep_until_monotonic(int64_t ns)
{
    // A wait shorter than this is spent yielding: the timer's own lateness is about that.
    constexpr int64_t SPIN_NS = 1500000;
    static HANDLE timer = nullptr;
    static bool fine_period = false;
    if (!fine_period) {
        fine_period = true;
        timeBeginPeriod(1);
    }
    if (!timer) {
        timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    int64_t left = ns - monotonic_ns();
    if (left > SPIN_NS && timer) {
        // Relative due time, in units of 100 ns; negative means relative.
        LARGE_INTEGER due;
        due.QuadPart = -((left - SPIN_NS) / 100);
        if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
        }
    }
    while (monotonic_ns() < ns) {
        SwitchToThread();
    }
}
