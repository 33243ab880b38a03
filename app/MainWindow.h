#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one top-level window. Its title is the session's name followed
// by " - " and the application name.
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& applicationName);
    ~MainWindow() override;

    void closeButtonPressed() override;

    static juce::String makeTitle (const juce::String& sessionName, const juce::String& applicationName);

private:
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
