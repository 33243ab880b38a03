#pragma once

#include "audio/plugins/PluginScanThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The plug-ins the program knows: the plug-in formats, the list of known VST3
// plug-ins with the files that failed to scan, and the user's extra plug-in
// folders. It keeps the list and the folders in the user settings file and
// scans for new plug-ins out of process (PluginScanThread).
//
// Everything here is called on the message thread. The known list changes only
// there: a scan's results are queued by the scan thread and applied on the
// message thread, so reading or saving the list never races with a scan.
class PluginManager final : private juce::Timer
{
public:
    // Called on the message thread.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Every 100 ms while a scan runs: the file being scanned and the share done, 0..1.
        virtual void scanProgressChanged (const juce::String& currentPluginName, float progress)
        {
            juce::ignoreUnused (currentPluginName, progress);
        }
        // Once when a scan has ended, before the callback given to startScan.
        virtual void scanFinished() {}
    };

    PluginManager();
    ~PluginManager() override;

    // The formats that instantiate plug-ins (createPluginInstance) and the known
    // plug-ins with their blacklist; both belong to the message thread.
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::KnownPluginList& getKnownPluginList() noexcept { return knownPlugins; }

    // The known plug-in whose identifier string (juce::PluginDescription::createIdentifierString,
    // what a stored effect keeps) is this one; null when none is known.
    std::unique_ptr<juce::PluginDescription> findDescription (const juce::String& identifierString) const;

    // Why a blacklisted file failed its scan (it crashed, hung, or its library
    // could not be loaded, say); empty when not known.
    juce::String getFailureReason (const juce::String& identifier) const;

    // Whether the plug-in's file failed its scan (it is on the known list's blacklist).
    bool isBlacklisted (const juce::PluginDescription& description) const;
    // An instance only to read the plug-in's parameters from, at a fixed rate
    // and block size. A blacklisted file may crash or hang the program, so it
    // is never loaded: null then, with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> createTemporaryInstance (const juce::PluginDescription& description,
                                                                        juce::String& error);

    // Reads "pluginList" and "pluginSearchPaths"; does nothing when settings is null.
    void loadSettings (juce::PropertiesFile* settings);
    // Writes the known list, blacklist included (each entry with the reason it
    // failed), under "pluginList"; does nothing when settings is null.
    void savePluginList (juce::PropertiesFile* settings);
    // The extra folders as stored in the settings (not the ones in use); empty when settings is null.
    static juce::FileSearchPath getSearchPaths (juce::PropertiesFile* settings);
    // Stores the extra folders, saves the settings file, and uses them from the next scan on;
    // changes nothing when settings is null.
    void setSearchPaths (const juce::FileSearchPath& folders, juce::PropertiesFile* settings);
    // The extra folders in use.
    const juce::FileSearchPath& getCurrentSearchPaths() const noexcept { return searchPaths; }

    // How scans run: the program started for each file, its time limit, and
    // whether the usual plug-in folders are searched (tests narrow these).
    void setScanOptions (PluginScanThread::Options options);

    // Clears the blacklist and scans every new or changed plug-in file. The callback
    // runs on the message thread when the scan has ended. A call while a scan runs
    // does nothing and its callback is dropped.
    void startScan (std::function<void()> onScanDone = {});
    // Asks the scan to stop; it then ends as usual (listeners and callback are called).
    void cancelScan();
    // Stops a scan and waits for its thread, keeping what it found so far; the scan
    // ends without telling listeners or its callback. Used at shutdown, before saving.
    void stopScan();
    bool isScanning() const noexcept { return scanning.load(); }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    static constexpr int progressIntervalMs = 100;

private:
    void timerCallback() override;
    void queueResult (PluginScanThread::Result result);
    void applyQueuedResults();
    void finishScan (int scanNumber);

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    std::map<juce::String, juce::String> failureReasons;
    std::atomic<bool> scanning{ false };
    juce::ListenerList<Listener> listeners;
    juce::FileSearchPath searchPaths;
    PluginScanThread::Options scanOptions;

    // Results the scan thread has handed over and the message thread has not yet applied.
    juce::CriticalSection queueLock;
    std::vector<PluginScanThread::Result> queuedResults;

    int currentScanNumber = 0;
    std::function<void()> scanDoneCallback;

    // Declared after everything the scan thread uses, so it is stopped before they go.
    std::unique_ptr<PluginScanThread> scanThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManager)
};
