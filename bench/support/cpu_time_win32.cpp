/*
 * Adds the kernel and user time Windows keeps for the current thread or process, in milliseconds;
 * a failed query gives 0. Creation and exit times are fetched only because the calls require them.
 */
#include <windows.h>

#include "bench/support/cpu_time.h"

namespace quillmarch::bench {
namespace {

// FILETIMEs count 100 ns.
double ms_of(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    // For example, 25000000 units are 2500 ms.
    return static_cast<double>(value.QuadPart) / 10000.0;
}

}  // namespace

double thread_cpu_ms() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
    return ms_of(kernel) + ms_of(user);
}

double process_cpu_ms() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    return ms_of(kernel) + ms_of(user);
}

}  // namespace quillmarch::bench
