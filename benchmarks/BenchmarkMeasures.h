#pragma once

#include <ctime>
#include <fstream>
#include <unistd.h>

// What the benchmarks measure with: the rate they render at, the CPU time of
// the calling thread and the memory the process holds.
namespace BenchmarkMeasures
{
constexpr double deviceRate = 48000.0;

inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

inline double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
} // namespace BenchmarkMeasures
