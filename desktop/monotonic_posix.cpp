// The monotonic clock over POSIX's CLOCK_MONOTONIC.
#include "desktop/monotonic.h"
#include <cerrno>
#include <ctime>

int64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before the multiply, so the product cannot overflow a
    // 32-bit time_t.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double monotonic_seconds()
{
    return static_cast<double>(monotonic_ns()) * 1e-9;
}

void sleep_until_monotonic(int64_t ns)
{
    const timespec until = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // An absolute deadline lets a sleep cut short by a signal (EINTR) simply resume toward the
    // same moment. For example, 2500000000 ns becomes 2 s and 500000000 ns.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
