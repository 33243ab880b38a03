/*
 * Keeps the list of known plug-ins, the blacklist with its reasons, and the background scan that
 * fills both. The scan thread puts its results in a locked queue and posts a message; the message
 * thread then moves them into the list, so the reasons and scan callbacks are handled there. A
 * scan ends through finishScan, which notifies listeners, or through stopScan, which does not.
 * loadSettings and savePluginList carry the list and the reasons through the same XML.
 */
#include "audio/plugins/PluginManager.h"

#include "model/SettingsKeys.h"

namespace
{
// A blacklist entry of the known list's XML, and the attribute this program
// adds to it: JUCE's reader takes the list back and passes over the attribute.
constexpr const char* blacklistTag = "BLACKLISTED";
constexpr const char* blacklistIdAttribute = "id";
constexpr const char* reasonAttribute = "reason";
constexpr double temporarySampleRate = 44100.0;
constexpr int temporaryBlockSize = 512;
} // namespace

PluginManager::PluginManager() { formatManager.addDefaultFormats(); }

// The thread must end while the format manager, the known list and the queue it uses still exist.
PluginManager::~PluginManager()
{
    stopTimer();
    scanThread.reset();
}

std::unique_ptr<juce::PluginDescription> PluginManager::findDescription (const juce::String& identifierString) const
{
    return knownPlugins.getTypeForIdentifierString (identifierString);
}

juce::String PluginManager::getFailureReason (const juce::String& identifier) const
{
    const auto found = failureReasons.find (identifier);
    return found != failureReasons.end() ? found->second : juce::String();
}

// Matches by file, so one failed file rules out every plug-in described as coming from it.
bool PluginManager::isBlacklisted (const juce::PluginDescription& description) const
{
    return knownPlugins.getBlacklistedFiles().contains (description.fileOrIdentifier);
}

std::unique_ptr<juce::AudioPluginInstance> PluginManager::createTemporaryInstance (const juce::PluginDescription& description,
                                                                                   juce::String& error)
{
    // A file that failed to scan may crash or hang the program: it is never loaded.
    if (isBlacklisted (description))
    {
        const auto reason = getFailureReason (description.fileOrIdentifier);
        error =
            "It failed the plug-in scan" + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()) + " and is blacklisted.";
        return nullptr;
    }
    // The sample rate and block size are placeholders for a short-lived instance, not the audio
    // device's settings.
    return formatManager.createPluginInstance (description, temporarySampleRate, temporaryBlockSize, error);
}

// Null settings change nothing. Without a stored list, the current list and reasons stay, but the
// search paths are still read.
void PluginManager::loadSettings (juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return;

    if (const auto stored = settings->getXmlValue (SettingsKeys::pluginList))
    {
        knownPlugins.recreateFromXml (*stored);
        // Reasons belong to the blacklist just replaced, so old ones must not remain beside the
        // new entries.
        failureReasons.clear();

        for (const auto* entry : stored->getChildWithTagNameIterator (blacklistTag))
            if (const auto reason = entry->getStringAttribute (reasonAttribute); reason.isNotEmpty())
                failureReasons[entry->getStringAttribute (blacklistIdAttribute)] = reason;
    }

    searchPaths = getSearchPaths (settings);
}

void PluginManager::savePluginList (juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return;

    if (const auto xml = knownPlugins.createXml())
    {
        // createXml knows nothing of the reasons, so they are added to its blacklist entries by
        // identifier; entries without a reason stay as they are.
        for (auto* entry : xml->getChildWithTagNameIterator (blacklistTag))
            if (const auto reason = getFailureReason (entry->getStringAttribute (blacklistIdAttribute)); reason.isNotEmpty())
                entry->setAttribute (reasonAttribute, reason);

        settings->setValue (SettingsKeys::pluginList, xml.get());
    }
}

juce::FileSearchPath PluginManager::getSearchPaths (juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return {};
    return juce::FileSearchPath (settings->getValue (SettingsKeys::pluginSearchPaths));
}

void PluginManager::setSearchPaths (const juce::FileSearchPath& folders, juce::PropertiesFile* settings)
{
    // Null settings also leave the search paths in use unchanged, so memory and stored settings do
    // not part.
    if (settings == nullptr)
        return;

    settings->setValue (SettingsKeys::pluginSearchPaths, folders.toString());
    settings->saveIfNeeded();
    searchPaths = folders;
}

void PluginManager::setScanOptions (PluginScanThread::Options options) { scanOptions = std::move (options); }

void PluginManager::startScan (std::function<void()> onScanDone)
{
    // A request during a running scan is dropped together with its callback.
    if (scanning.load())
        return;

    scanning = true;
    // Forgetting earlier failures gives those files another chance in this scan; the reasons go
    // with them.
    knownPlugins.clearBlacklistedFiles();
    failureReasons.clear();
    scanDoneCallback = std::move (onScanDone);
    // The number travels with the completion message, so that finishScan can tell this scan from
    // an earlier one.
    const int scanNumber = ++currentScanNumber;

    // Replies reach the message thread only through posted messages that do
    // nothing once this manager is gone.
    juce::WeakReference<PluginManager> weakThis (this);

    // The thread object of a finished scan stays until here; it is destroyed before its successor
    // starts on the same list.
    scanThread.reset();
    scanThread = std::make_unique<PluginScanThread> (
        formatManager, knownPlugins, searchPaths, scanOptions,
        [this, weakThis] (PluginScanThread::Result result)
        {
            // The thread is stopped before this manager goes, so the queue is there.
            queueResult (std::move (result));
            juce::MessageManager::callAsync (
                [weakThis]
                {
                    if (auto* manager = weakThis.get())
                        manager->applyQueuedResults();
                });
        },
        [weakThis, scanNumber]
        {
            juce::MessageManager::callAsync (
                [weakThis, scanNumber]
                {
                    if (auto* manager = weakThis.get())
                        manager->finishScan (scanNumber);
                });
        });

    startTimer (progressIntervalMs);
    scanThread->startThread();
}

// Asks the thread to exit and returns without waiting. The scan still counts as running until
// finishScan or stopScan clears the flag.
void PluginManager::cancelScan()
{
    if (scanThread != nullptr)
        scanThread->signalThreadShouldExit();
}

// Ends the scan before returning: results already queued are kept, but no listener is told and the
// done callback is dropped.
void PluginManager::stopScan()
{
    if (!scanning.load())
        return;

    stopTimer();
    // Destroying the thread first means that nothing more can be queued after the last results are
    // applied.
    scanThread.reset();
    applyQueuedResults();
    scanDoneCallback = nullptr;
    scanning = false;
}

void PluginManager::queueResult (PluginScanThread::Result result)
{
    const juce::ScopedLock lock (queueLock);
    queuedResults.push_back (std::move (result));
}

void PluginManager::applyQueuedResults()
{
    // Swapping the queue out keeps the lock short, so the scan thread does not wait while the list
    // is updated. One call may take several results; the messages posted for the others then find
    // an empty queue and do nothing.
    std::vector<PluginScanThread::Result> results;
    {
        const juce::ScopedLock lock (queueLock);
        results.swap (queuedResults);
    }

    for (const auto& result : results)
    {
        if (result.failed)
        {
            knownPlugins.addToBlacklist (result.identifier);
            failureReasons[result.identifier] = result.reason;
        }

        // Runs for failed results too, so descriptions that come with a failure are still added.
        for (const auto& description : result.found)
            knownPlugins.addType (description);
    }
}

void PluginManager::finishScan (int scanNumber)
{
    // A scan that stopScan already ended leaves only its late completion message.
    if (scanNumber != currentScanNumber || !scanning.load())
        return;

    // Takes in whatever is still queued, so that listeners and the callback see the scan's full
    // result.
    applyQueuedResults();
    stopTimer();
    // Cleared before the callback runs, because startScan refuses to begin while it is set.
    scanning = false;
    listeners.call ([] (Listener& l) { l.scanFinished(); });

    // The member is emptied before the call, so a callback that starts another scan can store a
    // new one without it being overwritten.
    if (auto callback = std::exchange (scanDoneCallback, nullptr))
        callback();
}

// Progress is polled on the timer, so listeners are called on the message thread and not by the
// scan thread.
void PluginManager::timerCallback()
{
    if (scanThread == nullptr)
        return;

    const auto progress = scanThread->getProgress();
    const auto name = scanThread->getCurrentPluginName();
    listeners.call ([&] (Listener& l) { l.scanProgressChanged (name, progress); });
}

void PluginManager::addListener (Listener* listener) { listeners.add (listener); }
void PluginManager::removeListener (Listener* listener) { listeners.remove (listener); }
