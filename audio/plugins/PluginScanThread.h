#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <set>

// Scans plug-in files on the "PluginScanner" thread, one child process per file,
// so that a plug-in that crashes or hangs while loading harms only its child.
//
// The thread never touches the caller's known-plug-in list: it judges which files
// need scanning from a copy taken at construction, and hands every file's outcome
// to the caller through onResult (called on the scan thread; the caller moves it
// to the message thread). onFinished is called once, last, when the scan ends,
// also when it was asked to stop.
class PluginScanThread final : public juce::Thread
{
public:
    struct Options
    {
        // The program started in scan mode for each file; empty means this running program.
        juce::File scannerExecutable;
        // A child still running after this long is killed and its file counts as failed.
        int childTimeLimitMs = 30000;
        // Whether the formats' usual folders are searched before the user's own.
        bool searchDefaultLocations = true;
    };

    // The outcome of one plug-in file.
    struct Result
    {
        juce::String formatName;
        juce::String identifier;
        // The file crashed, hung, left no readable result or held no plug-in: it
        // goes on the blacklist, with the reason.
        bool failed = false;
        juce::String reason;
        juce::Array<juce::PluginDescription> found;
    };

    // Reasons for a failed file, as the blacklist shows them.
    static constexpr const char* notStartedReason = "the program that loads it for the scan could not start";
    static constexpr const char* crashedReason = "it crashed while loading";
    // The time limit's seconds follow.
    static constexpr const char* timedOutReason = "it was still loading after ";

    // Construct on the message thread: the known list is copied here and not used afterwards.
    PluginScanThread (juce::AudioPluginFormatManager& formats, const juce::KnownPluginList& knownPlugins,
                      juce::FileSearchPath extraFolders, Options options, std::function<void (Result)> onResult,
                      std::function<void()> onFinished);

    // Stops the scan: a running child is killed and reaped, and the thread joined.
    ~PluginScanThread() override;

    // 0..1, and the name of the file being scanned; any thread.
    float getProgress() const noexcept { return progress.load(); }
    juce::String getCurrentPluginName() const;

    // The name shown for a file while it is scanned: the text after the last ":"
    // when there is one (so "C:\Plugins\Reverb.vst3" shows "\Plugins\Reverb.vst3"),
    // otherwise the file name without its extension; the identifier itself when
    // that is empty.
    static juce::String nameToShow (const juce::String& identifier);

    // The format's usual folders (when asked for), then each extra folder not already among them.
    static juce::FileSearchPath foldersToSearch (juce::AudioPluginFormat& format, const juce::FileSearchPath& extraFolders,
                                                 bool includeDefaultLocations);

    static constexpr int waitStepMs = 200;
    static constexpr int reapTimeoutMs = 5000;

private:
    struct Candidate
    {
        juce::String formatName;
        juce::String identifier;
    };

    enum class ChildOutcome
    {
        finished,
        timedOut,
        cancelled
    };

    void run() override;
    juce::Array<Candidate> collectPendingCandidates();
    juce::StringArray findCandidates (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders);
    void searchFolder (juce::AudioPluginFormat& format, const juce::File& folder, juce::StringArray& found,
                       std::set<juce::String>& visitedFolders);
    void scanCandidate (const Candidate& candidate);
    ChildOutcome waitForChild (juce::ChildProcess& child);
    void setCurrentPluginName (const juce::String& name);

    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList knownSnapshot;
    const juce::FileSearchPath extraFolders;
    const Options options;
    const juce::File scannerExecutable;
    const std::function<void (Result)> onResult;
    const std::function<void()> onFinished;

    std::atomic<float> progress{ 0.0f };
    mutable juce::CriticalSection nameLock;
    juce::String currentPluginName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScanThread)
};
