/*
 * Clicks the bar's buttons and checks both ends: what lands in the document tree or the transport,
 * and what the controls show afterwards. The toggles follow the document by themselves, undo
 * included, while the read-out, the enabled states and the REC colour are looked at after a call
 * to refresh(). Whether a take runs is a plain flag on the bar, set here by the test or by the
 * callbacks it installs.
 */
#include "app/TransportBar.h"
#include "audio/engine/TransportController.h"
#include "model/Composition.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/SimulatedInput.h"

#include <gtest/gtest.h>

#include <set>

// The transport bar on its own document and transport: what its buttons
// write, how it follows undo, and what it shows while a take runs.
namespace
{
// The order of the members matters: the composition is given the address of the undo manager, and
// the bar those of the transport and the composition. The bar therefore comes last, to be built
// after them and destroyed before them.
struct TransportBarTest : ::testing::Test
{
    TransportBarTest() { bar.setSize (900, 40); }

    juce::UndoManager undo;
    Composition composition{ &undo };
    TransportController transport;
    TransportBar bar{ &transport, &composition };
};

TEST (TransportBarTime, ReadsMinutesSecondsAndMilliseconds)
{
    // 59.9996 rounds up to a full minute and has to carry, giving 1:00.000 and not 0:60.000.
    // Minutes do not roll over into hours, and a negative time or NaN reads as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0:00.000" },     { 65.5, "1:05.500" }, { 600.25, "10:00.250" },       { 59.9996, "1:00.000" },
        { 3600.0, "60:00.000" }, { -1.0, "0:00.000" }, { std::nan (""), "0:00.000" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (TransportBar::formatTime (seconds), text) << seconds;
}

TEST_F (TransportBarTest, TheReadOutShowsTheTransportPosition)
{
    transport.setPosition (65.5);
    bar.refresh();
    EXPECT_EQ (bar.getTimeLabel().getText(), "1:05.500");
}

TEST_F (TransportBarTest, BinauralWritesTheOutputModeAndFollowsUndo)
{
    auto& binaural = bar.getBinauralButton();
    EXPECT_FALSE (binaural.getToggleState());

    // Starts a transaction of its own, so that the undo below takes back just this click.
    undo.beginNewTransaction();
    click (binaural);
    EXPECT_EQ ((int) composition.getTree().getProperty (TreeKeys::outputMode), (int) OutputMode::Binaural);
    EXPECT_TRUE (binaural.getToggleState());
    EXPECT_EQ (binaural.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffdd8800));

    undo.undo();
    EXPECT_EQ (composition.getOutputMode(), (int) OutputMode::Stereo);
    EXPECT_FALSE (binaural.getToggleState());
    EXPECT_EQ (binaural.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2a2a2a));

    // A document replaced as a whole (a loaded session) sets it too.
    composition.getTree().setProperty (TreeKeys::outputMode, (int) OutputMode::Binaural, nullptr);
    EXPECT_TRUE (binaural.getToggleState());
}

TEST_F (TransportBarTest, TheResetToggleWritesResetOnPlayAndFollowsUndo)
{
    auto& reset = bar.getResetButton();
    ASSERT_TRUE (reset.getToggleState()) << "reset on play is on in a fresh document";

    undo.beginNewTransaction();
    click (reset);
    EXPECT_FALSE ((bool) composition.getTree().getProperty (TreeKeys::resetOnPlay));

    undo.undo();
    EXPECT_TRUE (reset.getToggleState());

    // Written straight to the tree with no undo manager; the toggle follows without a refresh().
    composition.getTree().setProperty (TreeKeys::resetOnPlay, false, nullptr);
    EXPECT_FALSE (reset.getToggleState());
}

TEST_F (TransportBarTest, PlayAndStopDriveTheTransport)
{
    click (bar.getPlayButton());
    EXPECT_TRUE (transport.isRunning());

    bar.refresh();
    EXPECT_FALSE (bar.getPlayButton().isEnabled());
    EXPECT_TRUE (bar.getStopButton().isEnabled());

    // Moved away from the start first, so that the 0.0 below shows that Stop rewinds as well.
    transport.setPosition (12.0);
    click (bar.getStopButton());
    EXPECT_FALSE (transport.isRunning());
    EXPECT_EQ (transport.getPosition(), 0.0);
}

// Stop during a take ends the take while the transport still runs, then stops it;
// REC during a take ends it and leaves the transport running.
TEST_F (TransportBarTest, StopEndsATakeFirstAndRecEndsItWithoutStopping)
{
    juce::StringArray events;
    bar.onStartRecording = [&]
    {
        events.add ("start");
        bar.recording = true;
        transport.play();
    };
    bar.onStopRecording = [&]
    {
        // Asks the transport at the very moment the take ends, which tells whether Stop ended the
        // take before or after stopping the transport.
        events.add (transport.isRunning() ? "stop while running" : "stop while stopped");
        bar.recording = false;
    };

    // The first click starts a take, whose callback sets the flag; the second finds the flag set
    // and ends the take instead of starting another.
    click (bar.getRecButton());
    click (bar.getRecButton());
    EXPECT_TRUE (transport.isRunning());

    click (bar.getRecButton());
    click (bar.getStopButton());
    EXPECT_FALSE (transport.isRunning());

    // Stop without a take only stops.
    transport.play();
    click (bar.getStopButton());

    // Two takes make four entries. The last Stop, with no take running, must add none.
    EXPECT_EQ (events, juce::StringArray ({ "start", "stop while running", "start", "stop while running" }));
}

TEST_F (TransportBarTest, WhileATakeRunsRecBlinksAndPlayAndTheModeAreLocked)
{
    bar.recording = true;
    // A set keeps each colour once, so the loop can end as soon as it has seen two, whatever the
    // speed of the blinking.
    std::set<juce::uint32> recColours;

    // Both colours within a few blinks; a busy machine may take longer to look.
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (recColours.size() < 2 && juce::Time::getMillisecondCounter() < end)
    {
        bar.refresh();
        recColours.insert (bar.getRecButton().findColour (juce::TextButton::buttonColourId).getARGB());
        juce::Thread::sleep (20);
    }

    // The darker of the two is also the colour REC rests in once the take is over.
    EXPECT_EQ (recColours, (std::set<juce::uint32>{ 0xffdd3333, 0xff882222 }));
    EXPECT_FALSE (bar.getPlayButton().isEnabled());
    EXPECT_TRUE (bar.getStopButton().isEnabled()) << "Stop ends a take even with the transport stopped";
    EXPECT_FALSE (bar.getRecordModeBox().isEnabled());

    bar.recording = false;
    bar.refresh();
    EXPECT_EQ (bar.getRecButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff882222));
    EXPECT_TRUE (bar.getRecordModeBox().isEnabled());
    // Play is free again because the transport itself was never started in this test.
    EXPECT_TRUE (bar.getPlayButton().isEnabled());
}
} // namespace
