/*
 * Checks that AlertText::fit breaks messages by measured width without losing characters, and cuts
 * them to a given number of lines. The first two tests call it directly with a 15-point font and a
 * width of 400; the last opens real alert boxes through DesktopRecordingPresenter and measures the
 * text they show. widestLine does the measuring in both kinds of test, on the same two inputs: a
 * path with separators to break at and a name with none.
 */
#include "app/AlertText.h"
#include "app/DesktopRecordingPresenter.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

// Messages that name long paths or long object names: every line fits its
// box, and the box stays on the screen.
namespace
{
// Joining the tokens with "/" gives one long word without spaces, so only slashes and hyphens
// offer a place to break.
const juce::String longPath = "/home/someone/"
                              + juce::StringArray::fromTokens ("a-very-long-folder-name-without-any-spaces "
                                                               "another-very-long-folder-name-without-spaces "
                                                               "and-a-third-very-long-folder-name-for-good-measure",
                                                               false)
                                    .joinIntoString ("/");
// A name in a script written without spaces.
const juce::String cjkName = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe9\x9f\xb3\xe6\xa5\xbd"), 45);

// Measures each line separately, because a line break starts a new width; empty text gives 0.
float widestLine (const juce::String& text, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& line : juce::StringArray::fromLines (text))
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    return widest;
}

TEST (AlertText, LongWordsAreBrokenIntoLinesThatFitAndNothingIsLost)
{
    const juce::Font font (15.0f);

    struct Case
    {
        const char* what;
        juce::String message;
    };

    const Case cases[] = {
        { "a long path", "Could not create session directory: " + longPath },
        { "a long name without spaces", "Could not create file: " + cjkName + ".wav" },
        { "several lines, one of them long", "Lost 512 samples in Kick.wav.\nCould not write all of " + cjkName + ".wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Proves the case is too wide to begin with, since otherwise a fit that changed nothing
        // would pass.
        ASSERT_GT (widestLine (c.message, font), 400.0f);
        const auto fitted = AlertText::fit (c.message, font, 400.0f);

        EXPECT_LE (widestLine (fitted, font), 400.0f) << fitted;
        // Spaces and line breaks are left out on both sides because wrapping may add or replace
        // them; all other characters must remain, in order.
        EXPECT_EQ (fitted.removeCharacters (" \n"), c.message.removeCharacters (" \n"));
    }

    // A path breaks after its separators, so each line still reads as part of it.
    auto pathLines = juce::StringArray::fromLines (AlertText::fit (longPath, font, 400.0f));
    ASSERT_GT (pathLines.size(), 1);
    // The last line ends where the path ends, not at a separator, so it is exempt from the check
    // below.
    pathLines.remove (pathLines.size() - 1);

    for (const auto& line : pathLines)
        EXPECT_TRUE (line.endsWithChar ('/') || line.endsWithChar ('-')) << line;

    // A short message stays as it is.
    EXPECT_EQ (AlertText::fit ("Already recording.", font, 400.0f), "Already recording.");
}

TEST (AlertText, AMessageOfVeryManyLinesIsShortenedWithACount)
{
    juce::StringArray lines;
    for (int i = 1; i <= 100; ++i)
        lines.add ("Lost 512 samples in Stem " + juce::String (i) + ".wav");

    const auto fitted =
        juce::StringArray::fromLines (AlertText::fit (lines.joinIntoString ("\n"), juce::Font (15.0f), 400.0f, 20));
    // The count takes one of the 20 lines, so 19 messages stay (indices 0 to 18) and 100 - 19 = 81
    // are reported as left out.
    ASSERT_EQ (fitted.size(), 20);
    EXPECT_EQ (fitted[0], lines[0]);
    EXPECT_EQ (fitted[18], lines[18]);
    EXPECT_EQ (fitted[19], "... and 81 more lines");
}

// The real box, opened on the test display: on the screen, and every line of
// its message inside it, beside its icon.
TEST (AlertText, TheRecordingErrorBoxHoldsALongMessageOnTheScreen)
{
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

    DesktopRecordingPresenter presenter;
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    // Width the message cannot use, 120 in all: a box 600 wide must keep its lines within 480.
    constexpr int iconAndEdges = 80 + 4 * 10;

    for (const auto& message :
         { "Could not create session directory: " + longPath, "Could not create file: " + cjkName + ".wav" })
    {
        presenter.showRecordingError (message);
        juce::AlertWindow* box = nullptr;
        // Looks the box up afresh on each poll until it is on screen, as its bounds are read
        // below; the assertion also keeps a null box from being used.
        ASSERT_TRUE (runUntil (
            [&]
            {
                auto* manager = juce::ModalComponentManager::getInstance();
                box = manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0))
                                                           : nullptr;
                return box != nullptr && box->isShowing();
            }));

        EXPECT_EQ (box->getName(), "Recording Error");
        // The box describes itself to screen readers as its title, ". " and its message.
        const auto shown = box->getDescription().fromFirstOccurrenceOf ("Recording Error. ", false, false);
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (box->getScreenBounds())->totalArea;
        EXPECT_TRUE (screen.contains (box->getScreenBounds())) << box->getScreenBounds().toString();
        EXPECT_LE (widestLine (shown, font), (float) (box->getWidth() - iconAndEdges)) << shown;
        EXPECT_EQ (shown.removeCharacters (" \n"), message.removeCharacters (" \n"));

        // This only begins the closing, which JUCE completes in a later message, so the queue is
        // run before the next box opens.
        box->exitModalState (0);
        deliverPendingMessages();
    }
}
} // namespace
