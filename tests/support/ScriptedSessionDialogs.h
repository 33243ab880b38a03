#pragma once

#include "model/SessionDialogs.h"

#include <deque>
#include <memory>

// Session dialogs whose answers the test gives. Every request waits in the
// shared script until the test answers it, so a test decides when (and
// whether) an answer arrives, even after the session manager that asked is gone.
class ScriptedSessionDialogs final : public SessionDialogs
{
public:
    struct Script
    {
        // What was shown, in order: "question", "open <start folder>",
        // "save <suggested file>", "replace <session folder>",
        // "warning <title>|<message>", and
        // "withdrawn" when the open ones were to be closed (they stay open
        // here, so a test can still answer them late).
        juce::StringArray shown;

        std::deque<std::function<void (SaveChoice)>> questions;
        std::deque<std::function<void (const juce::File&)>> choosers;
        std::deque<std::function<void (bool)>> replaceQuestions;

        // Answers the oldest open question or chooser; false when there is none.
        bool answerQuestion (SaveChoice choice)
        {
            if (questions.empty())
                return false;

            auto answer = std::move (questions.front());
            questions.pop_front();
            answer (choice);
            return true;
        }

        // Answers the question asked last, the one on top.
        bool answerNewestQuestion (SaveChoice choice)
        {
            if (questions.empty())
                return false;

            auto answer = std::move (questions.back());
            questions.pop_back();
            answer (choice);
            return true;
        }

        bool choose (const juce::File& chosen)
        {
            if (choosers.empty())
                return false;

            auto answer = std::move (choosers.front());
            choosers.pop_front();
            answer (chosen);
            return true;
        }

        bool cancelChooser() { return choose (juce::File()); }

        // Answers the oldest question about replacing a session: "Replace" or "Cancel".
        bool answerReplace (bool replace)
        {
            if (replaceQuestions.empty())
                return false;

            auto answer = std::move (replaceQuestions.front());
            replaceQuestions.pop_front();
            answer (replace);
            return true;
        }
    };

    explicit ScriptedSessionDialogs (std::shared_ptr<Script> scriptToUse)
        : script (std::move (scriptToUse))
    {
    }

    void askToSaveChanges (std::function<void (SaveChoice)> onAnswer) override
    {
        script->shown.add ("question");
        script->questions.push_back (std::move (onAnswer));
    }

    void chooseSessionToOpen (const juce::File& startFolder, std::function<void (const juce::File&)> onChosen) override
    {
        script->shown.add ("open " + startFolder.getFullPathName());
        script->choosers.push_back (std::move (onChosen));
    }

    void chooseSessionToSave (const juce::File& suggestedFile, std::function<void (const juce::File&)> onChosen) override
    {
        script->shown.add ("save " + suggestedFile.getFullPathName());
        script->choosers.push_back (std::move (onChosen));
    }

    void askToReplaceSession (const juce::File& sessionFolder, std::function<void (bool)> onAnswer) override
    {
        script->shown.add ("replace " + sessionFolder.getFullPathName());
        script->replaceQuestions.push_back (std::move (onAnswer));
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        script->shown.add ("warning " + title + "|" + message);
    }

    void withdrawOpenDialogs() override { script->shown.add ("withdrawn"); }

private:
    std::shared_ptr<Script> script;
};
