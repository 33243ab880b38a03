#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// Looks, at most once a day, for a newer release of the program: downloads a
// small JSON manifest ({"version": "1.2.0", "url": "https://..."}) from the
// update host on a background thread and, when it names a newer version,
// offers to open the download page. It never downloads or installs anything
// itself, and every failure (no host, no network, a bad answer) is silent.
class UpdateChecker : public juce::Thread
{
public:
    // Reads the manifest at the address; empty on any failure. Runs on the
    // checker's thread, and must return at once when that thread is asked to
    // exit (juce::Thread::Listener::exitSignalSent tells it when).
    using Fetch = std::function<juce::String (const juce::URL& address, juce::Thread& thread)>;

    // Shows the offer on the message thread and reports whether the user chose "Download".
    class OfferPresenter
    {
    public:
        virtual ~OfferPresenter() = default;
        virtual void showOffer (const juce::String& title, const juce::String& message,
                                std::function<void (bool download)> onClosed) = 0;
    };

    // An empty address turns the checker off. The offer is an alert box and
    // the fetch goes over the network unless others are given.
    explicit UpdateChecker (const juce::URL& manifestAddress, OfferPresenter* presenter = nullptr, Fetch fetch = {});
    // Asks a running check to stop, which calls its download off, and waits
    // for the thread to end: the network never holds up the quit, and the
    // thread is never killed.
    ~UpdateChecker() override;

    // Starts a check unless one started less than a day ago (by the settings'
    // "lastUpdateCheck", which it then sets to now). A stored time in the
    // future counts as due; without a settings file the check starts at once.
    // Returns whether a check started.
    bool checkIfDue (juce::PropertiesFile* settings);

    void run() override;

    // Shows "Update Available"; "Download" opens the address in the browser.
    void showUpdateDialog (const juce::String& version, const juce::String& url);

    // The manifest address on a host ("updates.example.org" or with a port);
    // empty for an empty host or one with characters a host name never has.
    static juce::URL manifestAddressForHost (const juce::String& host);

    // Whether the candidate's first three numeric parts make it newer than current.
    static bool isNewerVersion (const juce::String& candidate, const juce::String& current);

    // A version short and plain enough to show: digits in up to four dotted parts.
    static bool isPlainVersion (const juce::String& version);

    // An https address of reasonable length made only of characters that are
    // safe to hand to another program.
    static bool isSafeDownloadAddress (const juce::String& address);

    // The version and download address a manifest offers, when it is a JSON
    // object with a plain "version" newer than the running one. The address is
    // empty when the manifest has none or an unsafe one.
    struct Offer
    {
        juce::String version, url;
    };
    static std::optional<Offer> readManifest (const juce::String& manifestText, const juce::String& runningVersion);

    // The manifest over the network: a GET with time limits, no redirects,
    // status 200 only, and nothing over maximumManifestBytes. Asking the
    // thread to exit calls it off at once.
    static juce::String fetchOverNetwork (const juce::URL& address, juce::Thread& thread);

    static constexpr juce::int64 checkIntervalMs = 86400000;
    static constexpr int connectionTimeoutMs = 10000;
    static constexpr int downloadTimeoutMs = 30000;
    static constexpr int maximumManifestBytes = 16 * 1024;
    static constexpr int maximumAddressLength = 2048;
    static constexpr const char* manifestPath = "oskra/latest-version.json";
    static constexpr const char* runningVersion = "1.0.0";
    static constexpr const char* threadName = "UpdateChecker";

private:
    static void openInBrowser (const juce::String& url);

    juce::URL manifestAddress;
    std::unique_ptr<OfferPresenter> ownPresenter;
    OfferPresenter& presenter;
    Fetch fetch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
