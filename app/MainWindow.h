#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The program's one top-level window. Its title is the session's name followed
// by " - " and the application name.
class MainWindow final : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& applicationName, juce::AudioDeviceManager* deviceManager);
    ~MainWindow() override;

    // Asks the application to quit, the same way the Quit command and the system do.
    void closeButtonPressed() override;

    // Finds out whether the program may close: answers true when nothing would be
    // lost. The answer may come later (after a question to the user); false keeps
    // the program running. The window holds no document yet, so it answers at once.
    void checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer);

    juce::AudioDeviceManager* getDeviceManager() const noexcept { return deviceManager; }

    static juce::String makeTitle (const juce::String& sessionName, const juce::String& applicationName);

private:
    juce::AudioDeviceManager* const deviceManager;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
