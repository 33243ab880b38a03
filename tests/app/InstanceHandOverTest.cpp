#include "app/InstanceHandOver.h"

#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Two launches of the same user meet through the private folder; the second
// hands its command line over and the first hears it on its message thread.
namespace
{
using Role = InstanceHandOver::Role;

struct InstanceHandOverTest : ::testing::Test
{
    TempFolder temp;
    const juce::File folder = temp / "home/.Oskra";
};

TEST_F (InstanceHandOverTest, ALaterLaunchHandsItsCommandLineToTheFirst)
{
    InstanceHandOver first (folder);
    ASSERT_EQ (first.claim ("first"), Role::firstInstance);
    juce::StringArray heard;
    first.onAnotherInstance = [&] (const juce::String& commandLine) { heard.add (commandLine); };

    for (const auto* commandLine : { "", "--open \"/music/My Song.kivren\"" })
    {
        InstanceHandOver later (folder);
        EXPECT_EQ (later.claim (commandLine), Role::handedOver);
    }

    ASSERT_TRUE (runUntil ([&] { return heard.size() == 2; }));
    EXPECT_EQ (heard, juce::StringArray ({ "", "--open \"/music/My Song.kivren\"" }));

    // Only the user may enter the folder.
    struct stat status;
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0700u);
}

// What a crashed instance leaves (its socket file, its lock file) does not
// stop the next start, which then hears later launches itself.
TEST_F (InstanceHandOverTest, LeftoversOfAnInstanceThatIsGoneDoNotBlockANewStart)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (InstanceHandOver::lockFileName).replaceWithText ("old"));
    ASSERT_TRUE (folder.getChildFile (InstanceHandOver::socketFileName).replaceWithText ("stale"));

    InstanceHandOver restarted (folder);
    ASSERT_EQ (restarted.claim ({}), Role::firstInstance);
    bool heard = false;
    restarted.onAnotherInstance = [&] (const juce::String&) { heard = true; };

    InstanceHandOver later (folder);
    EXPECT_EQ (later.claim ({}), Role::handedOver);
    EXPECT_TRUE (runUntil ([&] { return heard; }));
}

TEST_F (InstanceHandOverTest, TheNextInstanceTakesOverWhenTheFirstEnds)
{
    auto first = std::make_unique<InstanceHandOver> (folder);
    ASSERT_EQ (first->claim ({}), Role::firstInstance);
    first.reset();

    InstanceHandOver next (folder);
    EXPECT_EQ (next.claim ({}), Role::firstInstance);
}

// Each user's folder is their own: a launch with another folder runs on its own.
TEST_F (InstanceHandOverTest, AnotherUsersInstanceDoesNotStopThisOne)
{
    InstanceHandOver firstUser (temp / "first/.Oskra");
    InstanceHandOver secondUser (temp / "second/.Oskra");
    EXPECT_EQ (firstUser.claim ({}), Role::firstInstance);
    EXPECT_EQ (secondUser.claim ({}), Role::firstInstance);
}

TEST_F (InstanceHandOverTest, AFolderThatCannotBeMadeLeavesTheProgramRunning)
{
    ASSERT_TRUE ((temp / "home").replaceWithText ("a file where the home folder should be"));
    InstanceHandOver blocked (folder);
    EXPECT_EQ (blocked.claim ({}), Role::noLock);
}
} // namespace
