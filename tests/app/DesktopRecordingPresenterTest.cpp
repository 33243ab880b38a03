#include "app/DesktopRecordingPresenter.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// Showing a finished take's folder: the file browser gets the folder as it is,
// and when none can be opened the user is told where the take went instead of
// nothing happening.
namespace
{
struct TakeFolderReveal : ::testing::Test
{
    // A stand-in for the desktop's opener: notes the folder it was given and ends with this status.
    juce::File makeOpener (const juce::String& name, int exitStatus)
    {
        const auto script = temp / name;
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + (temp / (name + ".given")).getFullPathName() + "'\nexit "
                                    + juce::String (exitStatus) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }

    juce::String givenTo (const juce::String& name) { return (temp / (name + ".given")).loadFileAsString(); }

    TempFolder temp;
    juce::StringArray told;
    DesktopRecordingPresenter::Notice notice = [this] (const juce::String& title, const juce::String& message)
    { told.add (title + ": " + message); };
};

TEST_F (TakeFolderReveal, TheBrowserGetsTheFolderAsItIsOrTheUserLearnsWhereTheTakeIs)
{
    // A folder name a shell would read as commands and words.
    const auto take = temp / "takes/Take 1 'quoted' $(date) `id`";
    ASSERT_TRUE (take.createDirectory());
    const auto whereItIs =
        DesktopRecordingPresenter::takeSavedTitle + juce::String (": ") + DesktopRecordingPresenter::takeSavedText (take);

    struct Case
    {
        const char* what;
        juce::String opener;
        juce::StringArray expectedTold;
        bool openerRuns;
    };
    const Case cases[] = {
        { "a browser opens it", makeOpener ("opens", 0).getFullPathName(), {}, true },
        { "the opener finds nothing to open folders with", makeOpener ("fails", 3).getFullPathName(), { whereItIs }, true },
        { "no opener is installed", (temp / "missing-opener").getFullPathName(), { whereItIs }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        told.clear();
        DesktopRecordingPresenter presenter (c.opener, notice);
        presenter.revealFolder (take);
        ASSERT_TRUE (runUntil ([&] { return !presenter.isWaitingForOpener(); }, 20000));

        EXPECT_EQ (told, c.expectedTold);
        if (c.openerRuns)
        {
            EXPECT_EQ (givenTo (juce::File (c.opener).getFileName()), take.getFullPathName());
        }
    }
}

TEST_F (TakeFolderReveal, AFolderThatDoesNotExistIsNeitherOpenedNorAnnounced)
{
    DesktopRecordingPresenter presenter (makeOpener ("opens", 0).getFullPathName(), notice);
    presenter.revealFolder (temp / "no such take");
    presenter.revealFolder ({});

    EXPECT_FALSE (presenter.isWaitingForOpener());
    EXPECT_TRUE (told.isEmpty());
    EXPECT_FALSE ((temp / "opens.given").exists());
}
} // namespace
