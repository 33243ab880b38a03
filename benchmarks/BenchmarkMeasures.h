#pragma once

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// What the benchmarks measure with: the rate they render at, the CPU time of
// the calling thread and of the whole process, the time on the clock and the
// memory the process holds.
namespace BenchmarkMeasures
{
constexpr double deviceRate = 48000.0;

inline double secondsOf (clockid_t clock)
{
    timespec t{};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

inline double threadCpuSeconds() { return secondsOf (CLOCK_THREAD_CPUTIME_ID); }
// Every thread of the process: the audio thread and whoever helps it.
inline double processCpuSeconds() { return secondsOf (CLOCK_PROCESS_CPUTIME_ID); }
inline double wallSeconds() { return secondsOf (CLOCK_MONOTONIC); }

// Blocks timed one by one, each as a share of the audio time it holds: what
// the process paid in CPU (all threads, so 2.0 is two cores), what the
// calling (audio) thread paid, and how long the block took on the clock,
// which is what a device's deadline sees. A glitch comes from the slowest
// block, so the worst and the 99th percentile are kept beside the mean.
class BlockTimes
{
public:
    explicit BlockTimes (double blockSeconds)
        : audioSeconds (blockSeconds)
    {
    }

    template <typename Render>
    void time (Render&& render)
    {
        const double wall = wallSeconds(), process = processCpuSeconds(), thread = threadCpuSeconds();
        render();
        walls.push_back ((wallSeconds() - wall) / audioSeconds);
        processes.push_back ((processCpuSeconds() - process) / audioSeconds);
        threads.push_back ((threadCpuSeconds() - thread) / audioSeconds);
    }

    // cores, audio_thread, wall: means; wall_p99, wall_worst: the slow end.
    std::map<std::string, double> counters() const
    {
        auto sorted = walls;
        std::sort (sorted.begin(), sorted.end());
        const auto at = [&sorted] (double fraction)
        { return sorted.empty() ? 0.0 : sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * fraction))]; };

        return { { "cores", mean (processes) },
                 { "audio_thread", mean (threads) },
                 { "wall", mean (walls) },
                 { "wall_p99", at (0.99) },
                 { "wall_worst", sorted.empty() ? 0.0 : sorted.back() } };
    }

    double meanCores() const { return mean (processes); }

private:
    static double mean (const std::vector<double>& values)
    {
        double sum = 0.0;
        for (const double v : values)
            sum += v;
        return values.empty() ? 0.0 : sum / (double) values.size();
    }

    double audioSeconds;
    std::vector<double> walls, processes, threads;
};

inline double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}
} // namespace BenchmarkMeasures
