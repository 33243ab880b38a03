#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The questions and choosers that the session commands show. The program uses
// the native ones; tests give scripted answers.
//
// Every call returns at once and answers later, on the message thread, by
// calling its callback exactly once (a closed or cancelled dialog counts as an
// answer). The callbacks must stay harmless when whoever asked is gone.
class SessionDialogs
{
public:
    enum class SaveChoice
    {
        save,
        dontSave,
        cancel
    };

    virtual ~SessionDialogs() = default;

    // "Save Session?" with the buttons "Save", "Don't Save" and "Cancel".
    // Closing the box any other way (Escape) answers cancel.
    virtual void askToSaveChanges (std::function<void (SaveChoice)> onAnswer) = 0;

    // "Open Session...": a session folder to open, starting in the given folder.
    // An empty File when cancelled.
    virtual void chooseSessionToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen) = 0;

    // "Save Session As...": where to save, suggesting the given file. An empty
    // File when cancelled. The chosen name is returned as typed.
    virtual void chooseSessionToSave (const juce::File& suggestedFile, std::function<void (const juce::File&)> onChosen) = 0;

    // "Replace Session?" with the buttons "Replace" and "Cancel", asked before
    // a save as writes over a session folder that exists. True for
    // "Replace"; closing the box any other way (Escape) answers false.
    virtual void askToReplaceSession (const juce::File& sessionFolder, std::function<void (bool replace)> onAnswer) = 0;

    // A warning box with one button; nothing is reported back.
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    // The document that the open questions and choosers were asked about has
    // been replaced: close them; each still answers once, as cancelled. Dialogs
    // that cannot be closed may stay; their answers are then ignored.
    virtual void withdrawOpenDialogs() {}

    // The texts the session dialogs show.
    static constexpr const char* saveQuestionTitle = "Save Session?";
    static constexpr const char* saveQuestionMessage =
        "The current session has unsaved changes. Do you want to save before continuing?";
    static constexpr const char* saveButtonText = "Save";
    static constexpr const char* dontSaveButtonText = "Don't Save";
    static constexpr const char* cancelButtonText = "Cancel";
    static constexpr const char* replaceQuestionTitle = "Replace Session?";
    static constexpr const char* replaceButtonText = "Replace";
    static juce::String replaceQuestionMessage (const juce::File& sessionFolder)
    {
        return "A session named \"" + sessionFolder.getFileNameWithoutExtension() + "\" already exists in "
               + sessionFolder.getParentDirectory().getFullPathName() + ".\n\nReplacing it throws away everything it holds now.";
    }
    static constexpr const char* openChooserTitle = "Open Session...";
    static constexpr const char* saveChooserTitle = "Save Session As...";
    static constexpr const char* sessionFilePattern = "*.kivren";
    static constexpr const char* openFailedTitle = "Open Failed";
    static constexpr const char* openFailedMessagePrefix = "Could not load session from:\n";
    // Followed by the session folder, an empty line and what could not be written.
    static constexpr const char* saveFailedTitle = "Save Failed";
    static constexpr const char* saveFailedMessagePrefix = "Could not save session to:\n";
};
