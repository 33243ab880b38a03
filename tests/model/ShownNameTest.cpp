// Names from a session can be of any length; what the interface shows and
// edits of them is bounded, and cut between characters.

#include "model/ShownName.h"

#include <gtest/gtest.h>

TEST (ShownName, ANameTooLongToShowIsCutToItsStartAndAnEllipsis)
{
    constexpr auto bound = ShownName::maxCharacters;
    const auto ellipsis = juce::String::charToString (ShownName::ellipsis);
    // A character of four bytes, so that a cut by bytes would split one.
    const auto note = juce::String::charToString ((juce::juce_wchar) 0x1d11e);

    struct Case
    {
        const char* what;
        juce::String name;
        juce::String shown;
    };

    const Case cases[] = {
        { "empty", {}, {} },
        { "short", "Kick", "Kick" },
        { "as long as the bound", juce::String::repeatedString ("a", bound), juce::String::repeatedString ("a", bound) },
        { "one longer", juce::String::repeatedString ("a", bound + 1), juce::String::repeatedString ("a", bound - 1) + ellipsis },
        { "ten million characters", juce::String::repeatedString ("N", 10'000'000),
          juce::String::repeatedString ("N", bound - 1) + ellipsis },
        { "characters of four bytes", juce::String::repeatedString (note, 2 * bound),
          juce::String::repeatedString (note, bound - 1) + ellipsis },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shown = ShownName::of (c.name);
        EXPECT_EQ (shown, c.shown);
        EXPECT_LE (shown.length(), bound);

        // What the edit box was given, sent back as it was, changes nothing;
        // any edit of it does.
        EXPECT_TRUE (ShownName::isUnchanged (shown, c.name));
        EXPECT_FALSE (ShownName::isUnchanged (shown + "x", c.name));
    }
}
