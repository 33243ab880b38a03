#include "app/InstanceHandOver.h"

#include "model/ApplicationInfo.h"
#include "model/UserSettings.h"

#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// What an instance that is gone leaves at the socket's path: the socket file
// itself (bound, then closed without being removed) or some other file.
bool leaveStaleSocket (const juce::File& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto name = path.getFullPathName().toStdString();
    if (name.size() >= sizeof (address.sun_path))
        return false;
    name.copy (address.sun_path, name.size());

    const int descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const bool bound = descriptor >= 0 && ::bind (descriptor, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    if (descriptor >= 0)
        ::close (descriptor);
    return bound;
}

bool isSocket (const juce::File& path)
{
    struct stat status;
    return ::lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && S_ISSOCK (status.st_mode);
}

bool pathExists (const juce::File& path)
{
    struct stat status;
    return ::lstat (path.getFullPathName().toRawUTF8(), &status) == 0;
}

// A later launch that finds the instance holding the lock hands over to it.
void expectLaterLaunchesReach (InstanceHandOver& running, const juce::File& folder)
{
    bool heard = false;
    running.onAnotherInstance = [&] (const juce::String&) { heard = true; };

    InstanceHandOver later (folder);
    EXPECT_EQ (later.claim ({}), Role::handedOver);
    EXPECT_TRUE (runUntil ([&] { return heard; }));
    running.onAnotherInstance = nullptr;
}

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

// What a crashed instance leaves (its socket, or another file where the socket
// belongs, and its lock file) does not stop the next start, which then hears
// later launches itself.
TEST_F (InstanceHandOverTest, LeftoversOfAnInstanceThatIsGoneDoNotBlockANewStart)
{
    struct Case
    {
        const char* label;
        std::function<bool (const juce::File&)> leave;
    };
    const Case cases[] = {
        { "a socket", leaveStaleSocket },
        { "a plain file", [] (const juce::File& path) { return path.replaceWithText ("stale"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (InstanceHandOver::lockFileName).replaceWithText ("old"));
        ASSERT_TRUE (c.leave (folder.getChildFile (InstanceHandOver::socketFileName)));

        {
            InstanceHandOver restarted (folder);
            ASSERT_EQ (restarted.claim ({}), Role::firstInstance);
            EXPECT_TRUE (isSocket (restarted.getSocketFile()));
            expectLaterLaunchesReach (restarted, folder);
        }

        EXPECT_FALSE (pathExists (folder.getChildFile (InstanceHandOver::socketFileName)));
        ASSERT_TRUE (folder.deleteRecursively());
    }
}

// An instance that quits removes its socket, and the one started after it
// listens in its place: launches after that reach the new one.
TEST_F (InstanceHandOverTest, TheNextInstanceTakesOverWhenTheFirstEnds)
{
    auto first = std::make_unique<InstanceHandOver> (folder);
    ASSERT_EQ (first->claim ({}), Role::firstInstance);
    const auto socket = first->getSocketFile();
    ASSERT_TRUE (isSocket (socket));
    first.reset();
    EXPECT_FALSE (pathExists (socket)) << "the socket outlived the instance that quit";

    InstanceHandOver next (folder);
    EXPECT_EQ (next.claim ({}), Role::firstInstance);
    expectLaterLaunchesReach (next, folder);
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

// The lock and the socket lie beside the settings file, in the one folder the
// program keeps in the user's home folder.
TEST (InstanceHandOverFolder, IsTheFolderOfTheSettingsFile)
{
    const auto settingsFile = UserSettings::makeOptions (ApplicationInfo::name).getDefaultFile();
    EXPECT_EQ (InstanceHandOver::defaultFolder(), settingsFile.getParentDirectory());
}
} // namespace
