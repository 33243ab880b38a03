/*
 * Turns each request into a modal box or an asynchronous chooser and reports the outcome through
 * the caller's callback. Questions run through askQuestion, whose integer code each asking method
 * maps to its own answer. Choosers run through launchChooser, which keeps the callback still owed
 * in pendingChoice beside the chooser it belongs to. That callback is taken out of the member
 * before it is called, so it cannot be answered twice.
 */
#include "app/NativeSessionDialogs.h"

#include "app/AlertText.h"
#include "app/ProgramAlertWindow.h"

NativeSessionDialogs::~NativeSessionDialogs()
{
    // Emptied first, so the chooser goes unanswered. The boxes' callbacks capture only onAnswer
    // and use static members, so an answer delivered after this object is gone touches none of its
    // state.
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
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly. The
        // answer runs last because it may open a new chooser.
        pendingChoice = nullptr;
        chooser.reset();
        answer (juce::File());
    }
}

// Any code other than 1 or 2 becomes cancel, so an unexpected dismissal is never read as a
// decision about the changes.
SessionDialogs::SaveChoice NativeSessionDialogs::choiceForReturnCode (int returnCode)
{
    if (returnCode == saveReturnCode)
        return SaveChoice::save;

    if (returnCode == dontSaveReturnCode)
        return SaveChoice::dontSave;

    return SaveChoice::cancel;
}

void NativeSessionDialogs::askQuestion (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                        std::initializer_list<std::pair<const char*, int>> buttons,
                                        std::function<void (int)> onAnswer)
{
    auto* box = new ProgramAlertWindow (title, message, icon);

    // Of the three save buttons, the first two get an empty KeyPress and the third gets Escape, so
    // callers must list cancel last.
    for (auto button = buttons.begin(); button != buttons.end(); ++button)
        box->addButton (button->first, button->second,
                        std::next (button) == buttons.end() ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    openQuestions.removeIf ([] (auto& question) { return question == nullptr; });
    openQuestions.add (box);

    // The last argument deletes the box on dismissal, which is why openQuestions holds
    // SafePointers that turn null instead of owning it.
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [onAnswer] (int returnCode)
                              {
                                  if (onAnswer)
                                      onAnswer (returnCode);
                              }),
                          true);
}

void NativeSessionDialogs::askToSaveChanges (std::function<void (SaveChoice)> onAnswer)
{
    askQuestion (saveQuestionTitle, saveQuestionMessage, juce::MessageBoxIconType::InfoIcon,
                 { { saveButtonText, saveReturnCode },
                   { dontSaveButtonText, dontSaveReturnCode },
                   { cancelButtonText, cancelReturnCode } },
                 [onAnswer] (int returnCode)
                 {
                     if (onAnswer)
                         onAnswer (choiceForReturnCode (returnCode));
                 });
}

void NativeSessionDialogs::askToReplaceSession (const juce::File& sessionFolder, std::function<void (bool)> onAnswer)
{
    // The message names a folder, which may be far wider than the box.
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    // Code 1 means replace here but save in askToSaveChanges: a code has meaning only within its
    // own question.
    askQuestion (replaceQuestionTitle, AlertText::fit (replaceQuestionMessage (sessionFolder), font),
                 juce::MessageBoxIconType::WarningIcon,
                 { { replaceButtonText, replaceReturnCode }, { cancelButtonText, cancelReturnCode } },
                 [onAnswer] (int returnCode)
                 {
                     if (onAnswer)
                         onAnswer (returnCode == replaceReturnCode);
                 });
}

void NativeSessionDialogs::chooseSessionToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen)
{
    launchChooser (std::make_unique<juce::FileChooser> (openChooserTitle, startFolder, sessionFilePattern, true, false, nullptr),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, std::move (onChosen));
}

void NativeSessionDialogs::chooseSessionToSave (const juce::File& suggestedFile, std::function<void (const juce::File&)> onChosen)
{
    // The flags leave out warnAboutOverwriting, so the chooser is not asked to confirm;
    // askToReplaceSession is a separate question.
    launchChooser (
        std::make_unique<juce::FileChooser> (saveChooserTitle, suggestedFile, sessionFilePattern, true, false, nullptr),
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, std::move (onChosen));
}

void NativeSessionDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    // Not added to openQuestions, so withdrawOpenDialogs leaves this box open.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void NativeSessionDialogs::launchChooser (std::unique_ptr<juce::FileChooser> newChooser, int flags,
                                          std::function<void (const juce::File&)> onChosen)
{
    // Deleting an open chooser silences it, so the answer it owes is given
    // here, after the new chooser is up (that answer may start something new).
    auto replacedChoice = std::move (pendingChoice);
    // With A open and B requested, A's callback is already set aside, B's becomes the pending one,
    // B is launched, and only then does A receive an empty File.
    pendingChoice = std::move (onChosen);
    chooser = std::move (newChooser);

    // The chooser only calls back while it exists, and it is owned here.
    chooser->launchAsync (flags,
                          [this] (const juce::FileChooser& finished)
                          {
                              // Taken out before the call: if the answer opens another chooser,
                              // launchChooser must not find this callback still pending and answer
                              // it again.
                              auto answer = std::move (pendingChoice);
                              pendingChoice = nullptr;

                              if (answer)
                                  answer (finished.getResult());
                          });

    if (replacedChoice)
        replacedChoice (juce::File());
}
