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

// Where no folder can hold the lock the program still runs, and says what
// that means instead of opening second windows without a word.
TEST_F (InstanceHandOverTest, AFolderThatCannotBeMadeLeavesTheProgramRunning)
{
    ASSERT_TRUE ((temp / "home").replaceWithText ("a file where the home folder should be"));
    InstanceHandOver blocked (folder);
    EXPECT_EQ (blocked.claim ({}), Role::noLock);
    EXPECT_TRUE (blocked.getProblem().contains ("cannot make sure that it runs only once")) << blocked.getProblem();
    EXPECT_TRUE (blocked.getProblem().contains (folder.getFullPathName())) << blocked.getProblem();
}

// A home folder that cannot hold the lock (read-only, or a file in its
// place), or a folder in the shared temporary folder that is a link or
// another user's: the launches meet in the next folder instead, and a later
// one still hands over.
TEST_F (InstanceHandOverTest, LaunchesMeetInTheNextFolderWhenOneCannotHoldTheLock)
{
    const auto elsewhere = temp / "elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());

    struct Case
    {
        const char* label;
        std::function<bool (const juce::File&)> block;
    };
    const Case cases[] = {
        { "a file in its place", [] (const juce::File& f) { return f.replaceWithText ("not a folder"); } },
        { "a link to a folder", [&] (const juce::File& f) { return elsewhere.createSymbolicLink (f, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto blocked = temp / "blocked", runtime = temp / "runtime/Oskra";
        ASSERT_TRUE (c.block (blocked));

        const juce::Array<juce::File> folders{ blocked, runtime };
        InstanceHandOver first (folders);
        ASSERT_EQ (first.claim ({}), Role::firstInstance);
        EXPECT_EQ (first.getFolder(), runtime);
        EXPECT_TRUE (first.getProblem().isEmpty()) << first.getProblem();

        bool heard = false;
        first.onAnotherInstance = [&] (const juce::String&) { heard = true; };
        InstanceHandOver later (folders);
        EXPECT_EQ (later.claim ({}), Role::handedOver);
        EXPECT_TRUE (runUntil ([&] { return heard; }));
        EXPECT_FALSE (elsewhere.getChildFile (InstanceHandOver::lockFileName).exists()) << "the lock went through the link";

        ::unlink (blocked.getFullPathName().toRawUTF8());
    }

    // The folders every launch tries: the home folder's first, and one in
    // the shared temporary folder last, named after the user.
    const auto defaults = InstanceHandOver::defaultFolders();
    ASSERT_GE (defaults.size(), 2);
    EXPECT_EQ (defaults.getFirst(), InstanceHandOver::defaultFolder());
    EXPECT_TRUE (defaults.getLast().getFileName().endsWith ("-" + juce::String ((int) ::getuid())));
}

// A home folder so deep that the socket's path passes what a socket address
// holds (107 bytes): the first instance still listens, and later launches
// still reach it.
TEST_F (InstanceHandOverTest, AFolderTooDeepForASocketAddressStillHandsOver)
{
    const auto deep = temp / (juce::String::repeatedString ("long-folder-name/", 8) + ".Oskra");
    ASSERT_GT (deep.getChildFile (InstanceHandOver::socketFileName).getFullPathName().getNumBytesAsUTF8(), 107);

    InstanceHandOver first (deep);
    ASSERT_EQ (first.claim ({}), Role::firstInstance);
    EXPECT_TRUE (first.getProblem().isEmpty()) << first.getProblem();
    EXPECT_TRUE (isSocket (first.getSocketFile()));
    expectLaterLaunchesReach (first, deep);
}

// The lock and the socket lie beside the settings file, in the one folder the
// program keeps in the user's home folder.
TEST (InstanceHandOverFolder, IsTheFolderOfTheSettingsFile)
{
    const auto settingsFile = UserSettings::makeOptions (ApplicationInfo::name).getDefaultFile();
    EXPECT_EQ (InstanceHandOver::defaultFolder(), settingsFile.getParentDirectory());
}
} // namespace
