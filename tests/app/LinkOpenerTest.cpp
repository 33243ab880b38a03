/*
 * Checks which addresses and folders LinkOpener passes on, and in what form, with a shell script
 * standing in for the desktop's opener. The script appends its arguments to a record file, one per
 * line, so an argument that was split would show as extra lines. An opener can finish after the
 * call that started it has returned, so tests that expect output poll the record, and tests that
 * expect none wait a moment first. The process works from an empty folder, where a file made by a
 * stray command would be noticed.
 */
#include "app/LinkOpener.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// Links and folders are handed to the desktop's opener as one argument each,
// never through a shell: a hostile address is refused and a hostile folder
// name stays plain text. A stand-in opener records what it was given.
namespace
{
struct LinkOpenerTest : ::testing::Test
{
    LinkOpenerTest()
    {
        opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                    + "'; done\n",
                                false, false, "\n");
        opener.setExecutePermission (true);
        // Anything a shell would run from a hostile name would land here.
        previousDirectory = juce::File::getCurrentWorkingDirectory();
        work.createDirectory();
        work.setAsCurrentWorkingDirectory();
    }

    // This body runs before the members are destroyed, so the process has left the work folder by
    // the time temp goes.
    ~LinkOpenerTest() override { previousDirectory.setAsCurrentWorkingDirectory(); }

    // Waits for the opener to write what it was given.
    juce::StringArray recorded (int expectedLines)
    {
        juce::StringArray lines;
        // Polls for 500 times 10 ms, about five seconds. On a timeout the lines so far are
        // returned, and the caller's comparison reports what is missing.
        for (int i = 0; i < 500; ++i)
        {
            lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();
            if (lines.size() >= expectedLines)
                break;
            juce::Thread::sleep (10);
        }
        return lines;
    }

    // Declared first because the paths below are built from it during initialisation.
    TempFolder temp;
    juce::File record = temp / "record.txt";
    juce::File opener = temp / "opener.sh";
    juce::File work = temp / "work";
    juce::File previousDirectory;
    // Gets the path before the script exists; the constructor's body writes the file afterwards.
    LinkOpener linkOpener{ opener.getFullPathName() };
};

TEST_F (LinkOpenerTest, OnlyPlainHttpsAndMailAddressesAreAccepted)
{
    struct Case
    {
        const char* address;
        bool web, mail;
    };
    // No row is accepted as both kinds. The refused rows vary one thing at a time: scheme, host,
    // shell characters, white space or the shape of the mail address.
    const Case cases[] = {
        { "https://oskra.example", true, false },
        { "https://oskra.example/docs/start?page=2&lang=en#top", true, false },
        { "mailto:support@oskra.example", false, true },
        { "mailto:first.last+bugs@mail.oskra.example", false, true },
        { "http://oskra.example", false, false },
        { "file:///etc/passwd", false, false },
        { "javascript:alert(1)", false, false },
        { "https://", false, false },
        { "https://-oskra.example", false, false },
        { "https://oskra.example/\"$(touch x)\"", false, false },
        { "https://oskra.example/'`touch x`'", false, false },
        { "https://oskra.example/a b", false, false },
        { "https://oskra.example/a\nb", false, false },
        { "https://oskra.example;touch x", false, false },
        { "mailto:a@b", false, false },
        { "mailto:a@b@c.example", false, false },
        { "mailto:-x@oskra.example", false, false },
        { "mailto:a@oskra.example?body=$(id)", false, false },
        { "mailto:$(id)@oskra.example", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (LinkOpener::isSafeWebAddress (c.address), c.web);
        EXPECT_EQ (LinkOpener::isSafeMailLink (c.address), c.mail);
    }

    // 22 characters plus 2100 harmless ones make 2122, so only the length can be the reason for
    // the refusal.
    EXPECT_FALSE (LinkOpener::isSafeWebAddress ("https://oskra.example/" + juce::String::repeatedString ("a", 2100)));
}

TEST_F (LinkOpenerTest, HostileAddressesStartNothingAndGoodOnesArriveAsOneArgument)
{
    EXPECT_FALSE (linkOpener.openLink ("https://oskra.example/\"$(touch pwned)\""));
    EXPECT_FALSE (linkOpener.openLink ("mailto:`touch pwned`@oskra.example"));
    // An opener started by mistake needs time to write, so looking at once could miss it.
    juce::Thread::sleep (200);
    EXPECT_FALSE (record.exists());

    ASSERT_TRUE (linkOpener.openLink ("https://oskra.example/docs?page=2&lang=en"));
    ASSERT_TRUE (linkOpener.openLink ("mailto:support@oskra.example"));
    // The two openers may finish in any order.
    auto lines = recorded (2);
    lines.sort (false);
    EXPECT_EQ (lines, juce::StringArray ({ "https://oskra.example/docs?page=2&lang=en", "mailto:support@oskra.example" }));
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (LinkOpenerTest, AFolderWithAHostileNameIsRevealedAsPlainTextAndRunsNothing)
{
    // Between them the names try command substitution, backticks and closing either kind of quote.
    const juce::StringArray hostileNames{ "take $(touch pwned1)", "take `touch pwned2`", "take \"; touch pwned3; \"",
                                          "take '$(touch pwned4)'" };
    juce::StringArray expected;
    for (const auto& name : hostileNames)
    {
        const auto folder = temp / name;
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (linkOpener.revealFolder (folder));
        expected.add (folder.getFullPathName());
    }

    // The opener may finish in any order; compare sorted.
    auto lines = recorded (expected.size());
    lines.sort (false);
    expected.sort (false);
    EXPECT_EQ (lines, expected);
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // The hostile folders lie directly in temp, so this also notices a command that ran there
    // instead of in work.
    EXPECT_FALSE ((temp / "pwned1").exists());
}

TEST_F (LinkOpenerTest, OnlyExistingFoldersAreRevealed)
{
    EXPECT_FALSE (linkOpener.revealFolder (temp / "missing"));
    // The script exists but is a file, so existing alone is not enough.
    EXPECT_FALSE (linkOpener.revealFolder (record.getSiblingFile ("opener.sh")));
    EXPECT_FALSE (linkOpener.revealFolder (juce::File()));
    juce::Thread::sleep (200);
    EXPECT_FALSE (record.exists());
}
} // namespace
