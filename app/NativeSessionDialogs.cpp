#include "app/NativeSessionDialogs.h"

#include "app/ProgramAlertWindow.h"

NativeSessionDialogs::~NativeSessionDialogs()
{
    pendingChoice = nullptr;
    chooser.reset();
    closeOpenQuestions();
}

void NativeSessionDialogs::closeOpenQuestions()
{
    // Closed the way a button closes them, so each window goes through its
    // usual teardown; the answers then arrive as cancel.
    for (auto& question : openQuestions)
        if (auto* box = question.getComponent(); box != nullptr && box->isCurrentlyModal (false))
            box->exitModalState (cancelReturnCode);

    openQuestions.clear();
}

void NativeSessionDialogs::withdrawOpenDialogs()
{
    closeOpenQuestions();

    // Only a chooser still waiting is closed; one whose answer is being given
    // right now has already let go of its callback.
    if (auto answer = std::move (pendingChoice))
    {
        pendingChoice = nullptr;
        chooser.reset();
        answer (juce::File());
    }
}

SessionDialogs::SaveChoice NativeSessionDialogs::choiceForReturnCode (int returnCode)
{
    if (returnCode == saveReturnCode)
        return SaveChoice::save;

    if (returnCode == dontSaveReturnCode)
        return SaveChoice::dontSave;

    return SaveChoice::cancel;
}

void NativeSessionDialogs::askToSaveChanges (std::function<void (SaveChoice)> onAnswer)
{
    auto* box = new ProgramAlertWindow (saveQuestionTitle, saveQuestionMessage, juce::MessageBoxIconType::InfoIcon);
    box->addButton (saveButtonText, saveReturnCode);
    box->addButton (dontSaveButtonText, dontSaveReturnCode);
    box->addButton (cancelButtonText, cancelReturnCode, juce::KeyPress (juce::KeyPress::escapeKey));
    openQuestions.removeIf ([] (auto& question) { return question == nullptr; });
    openQuestions.add (box);

    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [onAnswer] (int returnCode)
                              {
                                  if (onAnswer)
                                      onAnswer (choiceForReturnCode (returnCode));
                              }),
                          true);
}

void NativeSessionDialogs::chooseSessionToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen)
{
    launchChooser (std::make_unique<juce::FileChooser> (openChooserTitle, startFolder, sessionFilePattern, true, false, nullptr),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, std::move (onChosen));
}

void NativeSessionDialogs::chooseSessionToSave (const juce::File& suggestedFile, std::function<void (const juce::File&)> onChosen)
{
    launchChooser (
        std::make_unique<juce::FileChooser> (saveChooserTitle, suggestedFile, sessionFilePattern, true, false, nullptr),
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, std::move (onChosen));
}

void NativeSessionDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void NativeSessionDialogs::launchChooser (std::unique_ptr<juce::FileChooser> newChooser, int flags,
                                          std::function<void (const juce::File&)> onChosen)
{
    // Deleting an open chooser silences it, so the answer it owes is given
    // here, after the new chooser is up (that answer may start something new).
    auto replacedChoice = std::move (pendingChoice);
    pendingChoice = std::move (onChosen);
    chooser = std::move (newChooser);

    // The chooser only calls back while it exists, and it is owned here.
    chooser->launchAsync (flags,
                          [this] (const juce::FileChooser& finished)
                          {
                              auto answer = std::move (pendingChoice);
                              pendingChoice = nullptr;

                              if (answer)
                                  answer (finished.getResult());
                          });

    if (replacedChoice)
        replacedChoice (juce::File());
}
