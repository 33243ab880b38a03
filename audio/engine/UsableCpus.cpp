#include "audio/engine/UsableCpus.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
// Where one control group file system is mounted, and which of its groups is
// the mount's root.
struct Mount
{
    juce::String root;
    juce::String point;
};

// The mount of the version 2 hierarchy, or of the version 1 hierarchy that
// carries the cpu controller, from the lines of /proc/self/mountinfo
// ("id parent major:minor root point options [optional...] - type source super-options").
bool findMount (const juce::String& mountinfo, bool version2, Mount& found)
{
    for (const auto& line : juce::StringArray::fromLines (mountinfo))
    {
        const int separator = line.indexOf (" - ");

        if (separator < 0)
            continue;

        const auto before = juce::StringArray::fromTokens (line.substring (0, separator), " ", "");
        const auto after = juce::StringArray::fromTokens (line.substring (separator + 3), " ", "");

        if (before.size() < 5 || after.size() < 3)
            continue;

        const bool matches = version2
                                 ? after[0] == "cgroup2"
                                 : after[0] == "cgroup" && juce::StringArray::fromTokens (after[2], ",", "").contains ("cpu");

        if (matches)
        {
            found = { before[3], before[4] };
            return true;
        }
    }

    return false;
}

// The group's folder under the mount; a group outside the mount's root (a
// namespace that hides it) is taken as the root.
juce::String folderOf (const Mount& mount, const juce::String& groupPath)
{
    juce::String relative = groupPath;

    if (mount.root != "/")
        relative = groupPath.startsWith (mount.root) ? groupPath.substring (mount.root.length()) : juce::String();

    return mount.point + (relative == "/" ? juce::String() : relative);
}

// The smallest quota in the folder and its parents, up to the mount point.
template <typename QuotaIn>
double smallestQuotaUpwards (const juce::String& folder, const juce::String& mountPoint, QuotaIn quotaIn)
{
    double smallest = 0.0;
    auto current = folder;

    for (;;)
    {
        const double quota = quotaIn (current);

        if (quota > 0.0)
            smallest = smallest > 0.0 ? std::min (smallest, quota) : quota;

        if (current.length() <= mountPoint.length())
            return smallest;

        current = current.upToLastOccurrenceOf ("/", false, false);
    }
}
} // namespace

int UsableCpus::ofThisThread() { return count (affinityOfThisThread(), quotaOfThisProcess()); }

int UsableCpus::count (int affinityCpus, double quotaCpus) noexcept
{
    int usable = std::max (1, affinityCpus);

    if (quotaCpus > 0.0 && std::isfinite (quotaCpus))
        usable = std::min (usable, std::max (1, (int) std::ceil (quotaCpus - 1.0e-9)));

    return usable;
}

int UsableCpus::affinityOfThisThread() noexcept
{
    // A set large enough for any machine this runs on.
    constexpr int maximumCpus = 4096;
    cpu_set_t* set = CPU_ALLOC (maximumCpus);

    if (set == nullptr)
        return 0;

    const size_t size = CPU_ALLOC_SIZE (maximumCpus);
    CPU_ZERO_S (size, set);
    const int cpus = sched_getaffinity (0, size, set) == 0 ? CPU_COUNT_S (size, set) : 0;
    CPU_FREE (set);
    return cpus;
}

double UsableCpus::quotaFromCpuMax (const juce::String& cpuMax)
{
    const auto fields = juce::StringArray::fromTokens (cpuMax.trim(), " ", "");

    if (fields.size() < 2 || fields[0] == "max")
        return 0.0;

    return quotaFromCfs (fields[0], fields[1]);
}

double UsableCpus::quotaFromCfs (const juce::String& quotaMicroseconds, const juce::String& periodMicroseconds)
{
    const auto quota = quotaMicroseconds.trim(), period = periodMicroseconds.trim();

    if (!quota.containsOnly ("0123456789") || !period.containsOnly ("0123456789") || quota.isEmpty() || period.isEmpty())
        return 0.0;

    const double periodValue = period.getDoubleValue();
    return periodValue > 0.0 ? quota.getDoubleValue() / periodValue : 0.0;
}

double UsableCpus::quotaOfControlGroups (const juce::String& procSelfCgroup, const juce::String& procSelfMountinfo,
                                         const FileReader& readFile)
{
    double smallest = 0.0;
    const auto take = [&smallest] (double quota)
    {
        if (quota > 0.0)
            smallest = smallest > 0.0 ? std::min (smallest, quota) : quota;
    };

    // Lines of "hierarchy:controllers:path"; version 2 has hierarchy 0 and no controllers.
    for (const auto& line : juce::StringArray::fromLines (procSelfCgroup))
    {
        const auto hierarchy = line.upToFirstOccurrenceOf (":", false, false);
        const auto controllers = line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false);
        const auto path = line.fromFirstOccurrenceOf (":", false, false).fromFirstOccurrenceOf (":", false, false);

        if (!path.startsWith ("/"))
            continue;

        const bool version2 = hierarchy == "0" && controllers.isEmpty();
        const bool version1Cpu = juce::StringArray::fromTokens (controllers, ",", "").contains ("cpu");
        Mount mount;

        if (!(version2 || version1Cpu) || !findMount (procSelfMountinfo, version2, mount))
            continue;

        if (version2)
            take (smallestQuotaUpwards (folderOf (mount, path), mount.point,
                                        [&readFile] (const juce::String& folder)
                                        { return quotaFromCpuMax (readFile (folder + "/cpu.max")); }));
        else
            take (smallestQuotaUpwards (folderOf (mount, path), mount.point,
                                        [&readFile] (const juce::String& folder) {
                                            return quotaFromCfs (readFile (folder + "/cpu.cfs_quota_us"),
                                                                 readFile (folder + "/cpu.cfs_period_us"));
                                        }));
    }

    return smallest;
}

double UsableCpus::quotaOfThisProcess()
{
    // Files of /proc and of the control group file systems report no size,
    // so they are read to their end rather than to their stated length.
    const auto read = [] (const juce::String& path)
    {
        std::ifstream in (path.toStdString());
        std::stringstream text;
        text << in.rdbuf();
        return juce::String (text.str());
    };

    return quotaOfControlGroups (read ("/proc/self/cgroup"), read ("/proc/self/mountinfo"), read);
}
