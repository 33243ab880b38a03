#include "app/LaunchRequest.h"

#include <gtest/gtest.h>

// A session named on the command line is found where the user meant it: from
// the folder the launch started in, also when a later launch hands it over.
TEST (LaunchRequest, NamesTheSessionFromTheFolderTheLaunchStartedIn)
{
    const juce::File start ("/home/user/music");

    struct Case
    {
        juce::StringArray parameters;
        const char* expected;
    };

    const Case cases[] = {
        { { "B.kivren" }, "/home/user/music/B.kivren" },
        { { "sets/B.kivren" }, "/home/user/music/sets/B.kivren" },
        { { "../B.kivren" }, "/home/user/B.kivren" },
        { { "/elsewhere/B.kivren" }, "/elsewhere/B.kivren" },
        { { "tone.wav" }, "/home/user/music/tone.wav" }, // not a session: opening it says so
        { { "--verbose", "", "B.kivren", "C.kivren" }, "/home/user/music/B.kivren" },
        { {}, "" },
        { { "--verbose" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameters.joinIntoString (" "));
        const LaunchRequest request{ c.parameters, start };
        EXPECT_EQ (request.sessionFolder().getFullPathName(), c.expected);

        // Handed over as a message, it names the same session.
        EXPECT_EQ (LaunchRequest::fromMessage (request.toMessage()).sessionFolder().getFullPathName(), c.expected);
    }
}

TEST (LaunchRequest, AHandOverKeepsEveryParameterWhole)
{
    const LaunchRequest sent{ { "My \"Live\" Set.kivren", "--x=1 2", "Ünïcode ♪.kivren", "a\nb" }, juce::File ("/tmp/a b") };
    const auto received = LaunchRequest::fromMessage (sent.toMessage());
    EXPECT_EQ (received.parameters, sent.parameters);
    EXPECT_EQ (received.workingFolder, sent.workingFolder);

    // A text that is no request (another program's, or a bare command line)
    // names nothing, rather than a path taken from the wrong folder.
    for (const auto* text : { "", "B.kivren", "\"/music/My Song.kivren\"", "[1, 2]", R"({"parameters": ["B.kivren"]})",
                              R"({"workingFolder": "relative", "parameters": ["B.kivren"]})" })
        EXPECT_EQ (LaunchRequest::fromMessage (text).sessionFolder(), juce::File()) << text;
}
