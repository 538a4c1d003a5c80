/*
 * Adds user and system time from getrusage, in milliseconds; RUSAGE_THREAD, which is Linux's own,
 * covers the calling thread, RUSAGE_SELF the whole process.
 */
#include "bench/support/cpu_time.h"

#include <sys/resource.h>

namespace quillmarch::bench {
namespace {

double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

double thread_cpu_ms() { return cpu_ms(RUSAGE_THREAD); }
double process_cpu_ms() { return cpu_ms(RUSAGE_SELF); }

}  // namespace quillmarch::bench
