#pragma once

#include "app/RecordingPresenter.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <sys/types.h>
#include <vector>

// The warning box and the desktop's file browser. The browser is started as
// "xdg-open <folder>" from an argument list, never through a shell, so no
// character of a folder name is ever read as a command; a folder that does
// not exist is not opened at all. When no browser can be opened (no opener
// installed, or it finds nothing to open folders with), a box tells the user
// where the take was saved instead.
class DesktopRecordingPresenter final
    : public RecordingPresenter
    , private juce::Timer
{
public:
    // Tells the user something outside the window: a title and a message.
    using Notice = std::function<void (const juce::String& title, const juce::String& message)>;

    // The opener is found on the search path unless given with a full path;
    // without a notice an information box is shown.
    explicit DesktopRecordingPresenter (juce::String openerProgram = defaultOpener, Notice notice = {});
    ~DesktopRecordingPresenter() override;

    void showRecordingError (const juce::String& message) override;
    void revealFolder (const juce::File& folder) override;

    // Whether an opener started here is still running (its outcome not yet known).
    bool isWaitingForOpener() const noexcept { return !openers.empty(); }

    // What the box says when the folder could not be shown.
    static juce::String takeSavedText (const juce::File& folder);

    static constexpr const char* defaultOpener = "xdg-open";
    static constexpr const char* takeSavedTitle = "Recording Saved";
    static constexpr int openerPollIntervalMs = 200;

private:
    struct Opener
    {
        pid_t pid;
        juce::File folder;
    };

    // Collects finished openers; one that failed has the take's place told.
    void timerCallback() override;
    void tellWhereTheTakeIs (const juce::File& folder);

    juce::String opener;
    Notice notice;
    std::vector<Opener> openers;
};
