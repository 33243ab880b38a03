#include "audio/engine/UsableCpus.h"
#include "audio/engine/RenderWorkers.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <sched.h>

// The engine starts as many helper threads as the process has CPUs to run
// them on, less the audio thread's own: what its affinity allows (taskset, a
// container's cpuset), within its control group's CPU quota (a container's
// CPU limit). More would only take turns with each other and with the audio
// thread.
namespace
{
// Restricts the calling thread to its first `count` allowed CPUs while it lives.
class ScopedAffinity
{
public:
    explicit ScopedAffinity (int count)
    {
        CPU_ZERO (&previous);
        sched_getaffinity (0, sizeof (previous), &previous);
        cpu_set_t narrowed;
        CPU_ZERO (&narrowed);

        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET (cpu, &previous))
            {
                CPU_SET (cpu, &narrowed);
                ++taken;
            }

        applied = CPU_COUNT (&narrowed) == count && sched_setaffinity (0, sizeof (narrowed), &narrowed) == 0;
    }

    ~ScopedAffinity() { sched_setaffinity (0, sizeof (previous), &previous); }

    bool isApplied() const noexcept { return applied; }

private:
    cpu_set_t previous;
    bool applied = false;
};

// Control group files of a made-up machine, by path.
UsableCpus::FileReader filesOf (std::map<juce::String, juce::String> files)
{
    return [files] (const juce::String& path)
    {
        const auto found = files.find (path);
        return found != files.end() ? found->second : juce::String();
    };
}

const juce::String version2Mount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 "
                                   "cgroup2 rw,nsdelegate,memory_recursiveprot\n";
const juce::String hybridMounts = "25 24 0:22 / /sys/fs/cgroup/unified rw,nosuid - cgroup2 cgroup2 rw\n"
                                  "26 24 0:23 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:7 - cgroup cgroup rw,cpu,cpuacct\n"
                                  "27 24 0:24 / /sys/fs/cgroup/cpuset rw,nosuid shared:8 - cgroup cgroup rw,cpuset\n";
} // namespace

TEST (UsableCpus, TheAffinityCountsWithinTheQuota)
{
    struct Case
    {
        int affinity;
        double quota;
        int usable;
    };

    for (const auto& c : { Case{ 8, 0.0, 8 }, Case{ 4, 0.0, 4 }, Case{ 8, 2.0, 2 }, Case{ 8, 1.5, 2 }, Case{ 8, 0.25, 1 },
                           Case{ 2, 6.0, 2 }, Case{ 1, 0.0, 1 }, Case{ 0, 0.0, 1 }, Case{ 16, -1.0, 16 } })
        EXPECT_EQ (UsableCpus::count (c.affinity, c.quota), c.usable) << c.affinity << " CPUs, quota " << c.quota;
}

TEST (UsableCpus, QuotasReadFromBothKindsOfControlGroup)
{
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCpuMax ("max 100000\n"), 0.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCpuMax ("150000 100000\n"), 1.5);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCpuMax ("400000 100000"), 4.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCpuMax (""), 0.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCpuMax ("garbage"), 0.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCfs ("-1\n", "100000\n"), 0.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCfs ("50000\n", "100000\n"), 0.5);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaFromCfs ("300000", "0"), 0.0);

    // A container's limit on its own group, and a tighter one on a parent.
    EXPECT_DOUBLE_EQ (
        UsableCpus::quotaOfControlGroups ("0::/machine/app\n", version2Mount,
                                          filesOf ({ { "/sys/fs/cgroup/machine/app/cpu.max", "200000 100000\n" } })),
        2.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaOfControlGroups ("0::/machine/app\n", version2Mount,
                                                        filesOf ({ { "/sys/fs/cgroup/machine/app/cpu.max", "max 100000\n" },
                                                                   { "/sys/fs/cgroup/machine/cpu.max", "300000 100000\n" } })),
                      3.0);

    // Version 1's cpu controller, mounted with cpuacct, in a group whose
    // own quota is unlimited and whose parent grants one and a half CPUs.
    EXPECT_DOUBLE_EQ (
        UsableCpus::quotaOfControlGroups ("12:cpuset:/\n4:cpu,cpuacct:/docker/abc\n0::/\n", hybridMounts,
                                          filesOf ({ { "/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "-1\n" },
                                                     { "/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n" },
                                                     { "/sys/fs/cgroup/cpu,cpuacct/docker/cpu.cfs_quota_us", "150000\n" },
                                                     { "/sys/fs/cgroup/cpu,cpuacct/docker/cpu.cfs_period_us", "100000\n" } })),
        1.5);

    // No quota anywhere, or no control group file system at all.
    EXPECT_DOUBLE_EQ (UsableCpus::quotaOfControlGroups ("1:cpu,cpuacct:/\n0::/\n", hybridMounts, filesOf ({})), 0.0);
    EXPECT_DOUBLE_EQ (UsableCpus::quotaOfControlGroups ("0::/app\n", "", filesOf ({})), 0.0);
}

// A program started on two CPUs (taskset -c 0,1) plays with one helper beside
// its audio thread, not one per CPU of the machine.
TEST (UsableCpus, TheEngineStartsOneHelperLessThanTheCpusItMayRunOn)
{
    const ScopedAffinity twoCpus (2);

    if (!twoCpus.isApplied())
        GTEST_SKIP() << "this process may not run on two CPUs of its choosing";

    EXPECT_EQ (UsableCpus::affinityOfThisThread(), 2);
    EXPECT_LE (RenderWorkers::defaultCount(), 1);

    EngineHarness h;
    h.add (h.makeDcLooper (0.1f, 0.5f));
    h.start();
    EXPECT_EQ (h.engine->getHelperThreads(), RenderWorkers::defaultCount());
    EXPECT_LE (h.engine->getHelperThreads(), 1);
}
