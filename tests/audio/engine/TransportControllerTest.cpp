/*
 * Drives a transport directly, without an engine, by handing it blocks of samples and reading back
 * its state, position and tempo. The position is play time in seconds, built up from samples
 * divided by sample rate, and stopping returns it to zero. The single-threaded tests cover that
 * arithmetic, the handling of unusable input and the order of notifications. The last test runs
 * advancing and stopping on two threads at once, since both change the same position.
 */
#include "audio/engine/TransportController.h"
#include "support/NonFiniteValues.h"
#include "support/OfflineRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Writes down every notification in order, so tests can check both what was
// said and in which order.
struct RecordingListener : TransportController::Listener
{
    // Values are kept as text with the six decimals of std::to_string, so a rewind reads "position
    // 0.000000" and differences below a millionth can go unseen.
    std::vector<std::string> calls;

    void transportStateChanged (int newState) override { calls.push_back ("state " + std::to_string (newState)); }
    void transportPositionChanged (double seconds) override { calls.push_back ("position " + std::to_string (seconds)); }
    void tempoChanged (double bpm) override { calls.push_back ("tempo " + std::to_string (bpm)); }
};
} // namespace

TEST (Transport, StartsStoppedAtZeroWith120Bpm)
{
    TransportController transport;
    EXPECT_EQ (transport.getState(), (int) TransportState::Stopped);
    EXPECT_FALSE (transport.isRunning());
    EXPECT_EQ (transport.getTempo(), 120.0);
    EXPECT_EQ (transport.getPosition(), 0.0);
}

TEST (Transport, PositionGrowsOnlyWhileRunningAndStopRewinds)
{
    TransportController transport;
    // A full second's worth of samples, so any movement while stopped would be plain to see.
    transport.advance (48000, 48000.0);
    EXPECT_EQ (transport.getPosition(), 0.0) << "a stopped transport must not move";

    transport.play();
    transport.advance (512, 48000.0);
    EXPECT_NEAR (transport.getPosition(), 512.0 / 48000.0, 1.0e-12);

    // Recording is entered from playing without a rewind: the next 512 samples bring the total to
    // 1024.
    transport.toggleRecord();
    EXPECT_EQ (transport.getState(), (int) TransportState::Recording);
    transport.advance (512, 48000.0);
    EXPECT_NEAR (transport.getPosition(), 1024.0 / 48000.0, 1.0e-12) << "recording counts as running";

    transport.stop();
    EXPECT_EQ (transport.getPosition(), 0.0);
    transport.play();
    EXPECT_EQ (transport.getPosition(), 0.0) << "there is no pause: playing again starts from 0";
}

TEST (Transport, PlayTimeDoesNotDependOnBlockSize)
{
    for (const double rate : OfflineRender::sampleRates())
        for (const int blockSize : OfflineRender::blockSizes())
        {
            TransportController transport;
            transport.play();
            const int total = (int) rate * 3;
            // The last block is cut to what is left. At 48000 Hz in blocks of 512, 281 blocks make
            // 143872 samples and a final 128 complete the 144000, exactly three seconds.
            for (int done = 0; done < total; done += blockSize)
                transport.advance (std::min (blockSize, total - done), rate);
            EXPECT_NEAR (transport.getPosition(), 3.0, 1.0e-9) << rate << " Hz, block " << blockSize;
        }
}

TEST (Transport, AdvanceIgnoresUnusableBlocks)
{
    struct Case
    {
        int numSamples;
        double sampleRate;
    };
    const Case cases[] = { { 512, 0.0 },      { 512, -48000.0 }, { 512, notANumber },
                           { 512, infinity }, { 0, 48000.0 },    { -512, 48000.0 } };

    for (const auto& c : cases)
    {
        TransportController transport;
        transport.play();
        // Starts from 480 / 48000 = 0.01 s, so an unusable block that reset the position would
        // show as well as one that moved it.
        transport.advance (480, 48000.0);
        transport.advance (c.numSamples, c.sampleRate);
        EXPECT_DOUBLE_EQ (transport.getPosition(), 0.01) << c.numSamples << " samples at " << c.sampleRate << " Hz";
    }
}

TEST (Transport, ListenersHearEveryChangeInOrder)
{
    TransportController transport;
    RecordingListener listener;
    transport.addListener (&listener);

    // The rewind is reported after the state, and even when the position was already zero.
    transport.stop(); // already stopped: still rewinds and tells
    transport.play();
    transport.play(); // no check of the previous state: the engine restarts its sounds
    transport.toggleRecord();
    transport.toggleRecord();
    transport.setTempo (10.0);

    const std::vector<std::string> expected{ "state 0", "position 0.000000", "state 1",        "state 1",
                                             "state 2", "state 1",           "tempo 10.000000" };
    EXPECT_EQ (listener.calls, expected);

    transport.removeListener (&listener);
    // Would add another "state 1" if the listener were still registered.
    transport.play();
    EXPECT_EQ (listener.calls.size(), expected.size());
}

TEST (Transport, TempoIsKeptWithinItsRangeAndNonNumbersAreIgnored)
{
    struct Case
    {
        double requested;
        double stored;
    };
    // Infinities go to the nearer end of the range, unlike the non-number tested below.
    const Case cases[] = { { 10.0, 20.0 }, { 500.0, 300.0 }, { 90.5, 90.5 }, { -infinity, 20.0 }, { infinity, 300.0 } };

    for (const auto& c : cases)
    {
        TransportController transport;
        transport.setTempo (c.requested);
        EXPECT_EQ (transport.getTempo(), c.stored) << c.requested;
    }

    TransportController transport;
    // Differs from the initial 120, so a tempo that was kept can be told from one that was reset.
    transport.setTempo (90.0);
    transport.setTempo (notANumber);
    EXPECT_EQ (transport.getTempo(), 90.0);
}

TEST (Transport, PositionSetterAndBeats)
{
    TransportController transport;
    transport.setPosition (30.0);
    // 30 seconds at the initial 120 beats a minute are 60 beats.
    EXPECT_EQ (transport.getPositionInBeats(), 60.0);

    transport.setPosition (infinity);
    EXPECT_EQ (transport.getPosition(), 30.0) << "an endless position would never show or rewind sensibly";

    transport.setPosition (-3.0);
    EXPECT_EQ (transport.getPosition(), 0.0);
    // Moved off zero first, so the zero read below comes from the non-number and not from the
    // negative position before it.
    transport.setPosition (12.0);
    transport.setPosition (notANumber);
    EXPECT_EQ (transport.getPosition(), 0.0);
}

// The audio thread advances every block while the user presses Stop: the stop
// must win every time, or the time read-out shows a stale non-zero time and the
// next play starts late.
TEST (TransportConcurrency, StopWhileAdvancingAlwaysLeavesZero)
{
    TransportController transport;
    std::atomic<bool> finished{ false };
    std::atomic<int> blocksAdvanced{ 0 };

    std::thread audioThread (
        [&]
        {
            while (!finished.load())
            {
                transport.advance (64, 48000.0);
                // Counted after the advance returns, so each step of the counter stands for a
                // finished block. Both waits below depend on this order.
                blocksAdvanced.fetch_add (1);
            }
        });

    int nonZeroAfterStop = 0;
    for (int round = 0; round < 2000; ++round)
    {
        transport.play();
        const int seen = blocksAdvanced.load();
        // Two steps, because the first may belong to a block already under way when the counter
        // was read. The second block began after play, so the position has really moved before the
        // stop.
        while (blocksAdvanced.load() < seen + 2)
            std::this_thread::yield();

        transport.stop();
        // Let any advance that overlapped the stop finish.
        const int afterStop = blocksAdvanced.load();
        while (blocksAdvanced.load() < afterStop + 2)
            std::this_thread::yield();

        // By now a whole block has also run after the stop. A position other than zero means that
        // an advance overlapping the stop wrote its time over the rewind, or that a stopped
        // transport moved.
        if (transport.getPosition() != 0.0)
            ++nonZeroAfterStop;
    }

    // The thread uses this function's locals by reference and must be joined before they go.
    // Failures are therefore counted in the loop and checked after the join: an ASSERT there would
    // return early and destroy a joinable thread, which ends the program.
    finished.store (true);
    audioThread.join();
    EXPECT_EQ (nonZeroAfterStop, 0);
}
