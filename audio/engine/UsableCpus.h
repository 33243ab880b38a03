#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How many processors this process may keep busy at once: the CPUs its
// affinity lets it run on (taskset, a container's cpuset), fewer when its
// control group's CPU quota grants less time than that (a container started
// with a CPU limit). Threads beyond that number do not make anything faster;
// they only take turns, and a helper of the audio thread waiting for its turn
// holds the block up.
class UsableCpus
{
public:
    // The count for the calling thread (the threads it starts inherit its
    // affinity): at least 1.
    static int ofThisThread();

    // The count for an affinity of that many CPUs and a quota of that many
    // CPUs' worth of time (0 or less: no quota). A quota of part of a CPU
    // still lets one run; a quota of 2.5 keeps three busy at most.
    static int count (int affinityCpus, double quotaCpus) noexcept;

    // The CPUs in the calling thread's affinity (0 when it cannot be read).
    static int affinityOfThisThread() noexcept;

    // The CPUs' worth of time per period in a version 2 control group's
    // "cpu.max" ("150000 100000": 1.5; "max 100000": no quota, 0).
    static double quotaFromCpuMax (const juce::String& cpuMax);
    // The same from a version 1 control group's cpu.cfs_quota_us and
    // cpu.cfs_period_us (a quota of -1: no quota, 0).
    static double quotaFromCfs (const juce::String& quotaMicroseconds, const juce::String& periodMicroseconds);

    // The smallest quota on the way from the process's control group up to
    // the root of its hierarchy (a parent's limit holds for its children), or
    // 0 for none. procSelfCgroup and procSelfMountinfo are the texts of
    // /proc/self/cgroup and /proc/self/mountinfo; readFile reads a file of
    // the control group file systems (an empty text for a missing file).
    using FileReader = std::function<juce::String (const juce::String& path)>;
    static double quotaOfControlGroups (const juce::String& procSelfCgroup, const juce::String& procSelfMountinfo,
                                        const FileReader& readFile);
    // The same, read from this process's /proc.
    static double quotaOfThisProcess();

private:
    UsableCpus() = delete;
};
