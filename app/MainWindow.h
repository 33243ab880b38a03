#pragma once

#include "app/MainComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The program's one top-level window, holding the main component. Its title
// is the session's name, " *" while there are unsaved changes, then " - " and
// the application name.
class MainWindow final : public juce::DocumentWindow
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

    static constexpr juce::uint32 backgroundColour = 0xff1a1a2e;
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 360;
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;

private:
    std::unique_ptr<MainComponent> mainComponent;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
