#pragma once

#include "model/SessionDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The session dialogs the program shows: an alert box for the unsaved-changes
// question and JUCE file choosers (the system's own where one exists).
//
// The question is an AlertWindow whose buttons carry return codes chosen here,
// so "Save" can never be mistaken for "Cancel" whatever the platform's own
// three-button box would return. Only one chooser is open at a time: a new one
// replaces the open one, which is then answered as cancelled.
class NativeSessionDialogs final : public SessionDialogs
{
public:
    NativeSessionDialogs() = default;
    // Closes an open question (its answer then counts as cancel) and drops an
    // open chooser without answering it.
    ~NativeSessionDialogs() override;

    void askToSaveChanges (std::function<void (SaveChoice)> onAnswer) override;
    void chooseSessionToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen) override;
    void chooseSessionToSave (const juce::File& suggestedFile, std::function<void (const juce::File&)> onChosen) override;
    void askToReplaceSession (const juce::File& sessionFolder, std::function<void (bool)> onAnswer) override;
    void showWarning (const juce::String& title, const juce::String& message) override;
    // Closes every open question and the open chooser; each answers as cancelled.
    void withdrawOpenDialogs() override;

    // The question's button codes. Escape closes an alert box with 0, so that
    // is Cancel's code.
    static constexpr int saveReturnCode = 1;
    static constexpr int dontSaveReturnCode = 2;
    static constexpr int cancelReturnCode = 0;
    static constexpr int replaceReturnCode = 1;

    static SaveChoice choiceForReturnCode (int returnCode);

private:
    // Shows a question box with the buttons and their codes, left to right;
    // the last button is the one Escape presses.
    void askQuestion (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                      std::initializer_list<std::pair<const char*, int>> buttons, std::function<void (int)> onAnswer);
    void closeOpenQuestions();
    void launchChooser (std::unique_ptr<juce::FileChooser> newChooser, int flags,
                        std::function<void (const juce::File&)> onChosen);

    std::unique_ptr<juce::FileChooser> chooser;
    // The answer still owed for the chooser that is open.
    std::function<void (const juce::File&)> pendingChoice;
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openQuestions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeSessionDialogs)
};
