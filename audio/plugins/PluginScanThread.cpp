/*
 * Finds the plug-in files that need a scan and runs one child process for each, one after another.
 * The walk through the folders finishes before the first child starts, so the number of files is
 * known and progress can be given as a share. Each child leaves its answer in a temporary file,
 * which is turned into a Result and handed to the owner's callback on this thread. A stop request
 * is checked between folders, between files and at each wait step; the file being scanned then
 * gives no result, but the finish callback still runs.
 */
#include "audio/plugins/PluginScanThread.h"

#include "audio/plugins/PluginLoadDiagnosis.h"
#include "audio/plugins/PluginScanProtocol.h"

#include <filesystem>

namespace
{
juce::File executableFor (const PluginScanThread::Options& options)
{
    if (options.scannerExecutable != juce::File())
        return options.scannerExecutable;
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

// The folder with every link resolved, so that a folder reached twice is known as the same.
juce::String canonicalPath (const juce::File& folder)
{
    // With an error code the call reports failure without throwing; the path as given then stands
    // in for the resolved one.
    std::error_code error;
    const auto resolved = std::filesystem::canonical (std::filesystem::path (folder.getFullPathName().toStdString()), error);
    return error ? folder.getFullPathName() : juce::String (resolved.string());
}
} // namespace

// The executable is worked out from the options member, so options must stay declared before
// scannerExecutable in the class. The format manager is held by reference and must outlive the
// thread.
PluginScanThread::PluginScanThread (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList& knownPlugins,
                                    juce::FileSearchPath folders, Options scanOptions, std::function<void (Result)> resultHandler,
                                    std::function<void()> finishHandler)
    : juce::Thread ("PluginScanner")
    , formatManager (formats)
    , extraFolders (std::move (folders))
    , options (std::move (scanOptions))
    , scannerExecutable (executableFor (options))
    , onResult (std::move (resultHandler))
    , onFinished (std::move (finishHandler))
{
    for (const auto& description : knownPlugins.getTypes())
        knownSnapshot.addType (description);
    for (const auto& identifier : knownPlugins.getBlacklistedFiles())
        knownSnapshot.addToBlacklist (identifier);
}

// Waits up to 10 * 200 + 5000 = 7000 ms, which leaves room for one wait step of 200 ms and a full
// 5000 ms reap.
PluginScanThread::~PluginScanThread()
{
    // The scan notices within one wait step, kills its child and ends.
    stopThread (10 * waitStepMs + reapTimeoutMs);
}

juce::String PluginScanThread::getCurrentPluginName() const
{
    // The scan thread replaces this string while others read it, so both sides take the lock and
    // readers get a copy.
    const juce::ScopedLock lock (nameLock);
    return currentPluginName;
}

void PluginScanThread::setCurrentPluginName (const juce::String& name)
{
    const juce::ScopedLock lock (nameLock);
    currentPluginName = name;
}

juce::String PluginScanThread::nameToShow (const juce::String& identifier)
{
    const auto name = identifier.containsChar (':')
                          ? identifier.fromLastOccurrenceOf (":", false, false)
                          : juce::File::createFileWithoutCheckingPath (identifier).getFileNameWithoutExtension();
    return name.isEmpty() ? identifier : name;
}

juce::FileSearchPath PluginScanThread::foldersToSearch (juce::AudioPluginFormat& format, const juce::FileSearchPath& extra,
                                                        bool includeDefaultLocations)
{
    juce::FileSearchPath folders;
    if (includeDefaultLocations)
        folders = format.getDefaultLocationsToSearch();

    for (int i = 0; i < extra.getNumPaths(); ++i)
        folders.addIfNotAlreadyThere (extra[i]);

    return folders;
}

void PluginScanThread::run()
{
    const auto pending = collectPendingCandidates();

    for (int i = 0; i < pending.size() && !threadShouldExit(); ++i)
    {
        // Counts files already done: with four pending it goes 0, 0.25, 0.5, 0.75, and 1 after the
        // loop. With none pending the loop is skipped, so nothing is divided by zero.
        progress = (float) i / (float) pending.size();
        setCurrentPluginName (nameToShow (pending.getReference (i).identifier));
        scanCandidate (pending.getReference (i));
    }

    progress = 1.0f;
    setCurrentPluginName ({});

    if (onFinished)
        onFinished();
}

juce::Array<PluginScanThread::Candidate> PluginScanThread::collectPendingCandidates()
{
    juce::Array<Candidate> pending;
    const auto& blacklist = knownSnapshot.getBlacklistedFiles();

    for (auto* format : formatManager.getFormats())
    {
        // Stopping here returns a partial list, but run checks the same flag before scanning any
        // of it.
        if (threadShouldExit())
            break;

        const auto folders = foldersToSearch (*format, extraFolders, options.searchDefaultLocations);
        for (const auto& identifier : findCandidates (*format, folders))
            if (!knownSnapshot.isListingUpToDate (identifier, *format) && !blacklist.contains (identifier))
                pending.add ({ format->getName(), identifier });
    }

    return pending;
}

// The same walk as the format's own search, except that each folder is entered
// once: a link that points back up the tree cannot make the scan go round forever.
juce::StringArray PluginScanThread::findCandidates (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders)
{
    juce::StringArray found;
    // Shared by all the folders of one search, so an extra folder inside a usual one is not walked
    // twice. Each format starts with a new set, as it must see every folder itself.
    std::set<juce::String> visitedFolders;

    for (int i = 0; i < folders.getNumPaths(); ++i)
        searchFolder (format, folders[i], found, visitedFolders);

    return found;
}

void PluginScanThread::searchFolder (juce::AudioPluginFormat& format, const juce::File& folder, juce::StringArray& found,
                                     std::set<juce::String>& visitedFolders)
{
    // The folder is recorded only after the other two tests pass; a failed insert means it was
    // already entered, perhaps through a link.
    if (threadShouldExit() || !folder.isDirectory() || !visitedFolders.insert (canonicalPath (folder)).second)
        return;

    // The iterator does not recurse by itself, so every subfolder passes the visited check above.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        // Tested before the folder case: a plug-in that is itself a folder, as a VST3 bundle can
        // be, is listed whole and its contents are not searched.
        if (format.fileMightContainThisPluginType (file.getFullPathName()))
            found.add (file.getFullPathName());
        else if (entry.isDirectory())
            searchFolder (format, file, found, visitedFolders);
    }
}

void PluginScanThread::scanCandidate (const Candidate& candidate)
{
    const auto resultFile = juce::File::createTempFile (PluginScanProtocol::resultFileEnding);

    // The child's output goes nowhere: nothing reads it, and a plug-in that
    // writes more than a pipe holds would otherwise block until it is killed.
    juce::ChildProcess child;
    const bool started = child.start (
        PluginScanProtocol::makeCommandLine (scannerExecutable, candidate.formatName, candidate.identifier, resultFile), 0);

    // A child that never started has nothing to wait for; the value here only leads past the
    // cancel branch to the notStartedReason case.
    const auto outcome = started ? waitForChild (child) : ChildOutcome::finished;

    if (outcome == ChildOutcome::cancelled)
    {
        // Neither listed nor blacklisted: the next scan tries the file again.
        resultFile.deleteFile();
        return;
    }

    // Starts as failed; only a readable result with at least one plug-in clears it.
    Result result{ candidate.formatName, candidate.identifier, true, {}, {} };

    // The result file outweighs how the child ended: one that wrote its plug-ins and then hung or
    // crashed on the way out still has them accepted.
    if (!started)
    {
        result.reason = notStartedReason;
    }
    else if (auto read = PluginScanProtocol::readResultFile (resultFile))
    {
        result.found = std::move (read->plugins);
        result.failed = result.found.isEmpty();

        if (result.failed)
            result.reason = read->failure.isNotEmpty() ? read->failure : juce::String (PluginLoadDiagnosis::noPluginReason);
    }
    else
    {
        // A limit of 30000 ms reads "it was still loading after 30 s".
        result.reason = outcome == ChildOutcome::timedOut
                            ? timedOutReason + juce::String (options.childTimeLimitMs / 1000.0, 0) + " s"
                            : juce::String (crashedReason);
    }

    resultFile.deleteFile();

    if (onResult)
        onResult (std::move (result));
}

PluginScanThread::ChildOutcome PluginScanThread::waitForChild (juce::ChildProcess& child)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        // Read once per round, so the decision to kill and the outcome returned agree. A stop
        // request wins when the time limit has passed as well.
        const bool cancelled = threadShouldExit();

        if (cancelled || waitedMs >= options.childTimeLimitMs)
        {
            // Reap the killed child so that no zombie process is left behind.
            child.kill();
            child.waitForProcessToFinish (reapTimeoutMs);
            return cancelled ? ChildOutcome::cancelled : ChildOutcome::timedOut;
        }

        // The last step shrinks to the time left: with a limit of 30000 and 29900 ms gone it waits
        // 100 ms, not 200.
        const auto stepMs = juce::jmin (waitStepMs, juce::jmax (1, options.childTimeLimitMs - (int) waitedMs));
        if (child.waitForProcessToFinish (stepMs))
            return ChildOutcome::finished;
    }
}
