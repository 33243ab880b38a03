#pragma once

#include "app/MainComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The program's one top-level window, holding the main component. Its title
// is the session's name, " *" while there are unsaved changes, then " - " and
// the application name.
class MainWindow final
    : public juce::DocumentWindow
    , private juce::Timer
{
public:
    MainWindow (const juce::String& applicationName, juce::AudioDeviceManager* deviceManager,
                MainComponent::Services services = {});
    ~MainWindow() override;

    // Asks the application to quit, the same way the Quit command and the system do.
    void closeButtonPressed() override;

    // Finds out whether the program may close (see MainComponent::checkUnsavedChanges).
    void checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer);

    MainComponent& getMainComponent() noexcept { return *mainComponent; }

    // Where the window opens on a display with this usable area, frame (title
    // bar and borders) included: 1280 x 720 centred as centreWithSize places
    // it when the display holds that with its frame; otherwise as much of the
    // area as it needs, centred, never under the minimum size (a display too
    // small for that gets the window at its top left).
    static juce::Rectangle<int> initialFrameBounds (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame);

    // The desktop's frame is known only once the window is shown; until then
    // the window is placed as if it had this one.
    static inline const juce::BorderSize<int> assumedFrame{ 30, 4, 4, 4 };

    static constexpr juce::uint32 backgroundColour = 0xff1a1a2e;
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 360;
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;

private:
    // Waits for the desktop's frame, then moves the window into the display
    // if its real frame does not fit there.
    void timerCallback() override;
    juce::Rectangle<int> usableArea() const;

    static constexpr int framePollIntervalMs = 50;
    static constexpr int framePollLimit = 60;

    std::unique_ptr<MainComponent> mainComponent;
    int framePolls = 0;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
