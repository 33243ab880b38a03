/*
 * Runs edits and reads of one SpaceObject on two threads and checks that each frame the reader
 * gets matches a state the object really passed through. writeStep makes one numbered edit and
 * stateAfter predicts both records after a given number of them, so a step changed in one must
 * change in the other. The reader takes the round from posX and compares its frame with the
 * sixteen candidates of that round. Two atomics carry the stop request and the progress count,
 * while the text of a bad frame is read only after the join.
 */
#include "model/DefaultNodes.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
// The message thread edits one object in rounds. Round k writes k (or a value
// derived from k) into sixteen places, one edit after another, spread over
// the snapshot and the per-block values. Whatever the audio thread reads must
// be the object exactly as it stood between two edits: the first j edits of
// round k done and the rest still at round k - 1. A read that mixes two
// publications, or misses part of one, matches no such state.
constexpr int stepsPerRound = 16;

// Adding 3 keeps the result in 0..2 for a negative round: stateAfter (0, j) asks for round -1,
// where -1 % 3 is -1 and the axis becomes 2.
int axisFor (int round) { return ((round % 3) + 3) % 3; }

// Gives the expected link for a round: 5 yields an empty text, 6 forty decimal digits and 7
// thirty-two hex digits. The length changes between some rounds, so a link mixed from two of them
// would match neither.
UuidText linkFor (int round)
{
    char text[48] = {};

    if (round % 5 == 1) // longer than a uuid, as a hand-made session may hold
        std::snprintf (text, sizeof (text), "%040d", round);
    else if (round % 5 != 0)
        std::snprintf (text, sizeof (text), "%032x", (unsigned) round);

    return UuidText::fromUtf8 (text);
}

void writeStep (SpaceObject& object, juce::ValueTree& node, int round, int step)
{
    const auto k = (double) round;
    const bool odd = (round % 2) != 0;

    switch (step)
    {
        // posX has to be the first edit of a round, because isAStateBetweenEdits reads the round
        // number from it.
        case 1:
            node.setProperty (TreeKeys::posX, k, nullptr);
            break;
        case 2:
            object.setGain ((float) k, nullptr);
            break;
        case 3:
            node.getChild (0).setProperty (TreeKeys::bindAxis, axisFor (round), nullptr);
            break;
        case 4:
            // Both modes keep the receive bit set, so only the invert mask changes between odd and
            // even rounds.
            object.setGravityReceiveMode (TreeKeys::gain, odd ? -1 : 1, nullptr);
            break;
        case 5:
        {
            // These must be the same characters that linkFor builds for the round, or every frame
            // after this step would count as bad.
            char text[48] = {};
            if (round % 5 == 1)
                std::snprintf (text, sizeof (text), "%040d", round);
            else if (round % 5 != 0)
                std::snprintf (text, sizeof (text), "%032x", (unsigned) round);
            object.setLinkedPathUuid (text, nullptr);
            break;
        }
        case 6:
            break; // the removal half of step 7
        case 7:
            object.setAxisBinding (TreeKeys::ambiAzimuth, axisFor (round), nullptr);
            break;
        case 8:
            object.setGravity ((float) k, nullptr);
            break;
        case 9:
            node.setProperty (TreeKeys::posY, k, nullptr);
            break;
        case 10:
            object.setMuted (odd, nullptr);
            break;
        case 11:
            object.setSoloed (!odd, nullptr);
            break;
        case 12:
            object.setPathDirection (round % 3, nullptr);
            break;
        case 13:
            object.setPathLooping (odd, nullptr);
            break;
        case 14:
            object.setPlaybackRate (k, nullptr);
            break;
        case 15:
            object.setPathSpeed (k, nullptr);
            break;
        case 16:
            node.setProperty (TreeKeys::posZ, k, nullptr);
            break;
        default:
            break;
    }
}

struct Expected
{
    ObjectSnapshot snapshot;
    ObjectBlockValues values;
};

// The object after the first `stepsDone` edits of round k.
Expected stateAfter (int k, int stepsDone)
{
    // Picks the round whose value a step's field still holds. With k = 5 and stepsDone = 9, posY
    // (step 9) is 5, while muted (step 10) still comes from round 4 and is false.
    const auto roundOf = [&] (int step) { return stepsDone >= step ? k : k - 1; };

    Expected e;
    auto& s = e.snapshot;
    s.posX = (float) roundOf (1);
    s.posY = (float) roundOf (9);
    s.posZ = (float) roundOf (16);
    s.spatial = { axisFor (roundOf (3)), 1, 2, 0.5f, 1.0f, 1.0f };
    // Rebinding shows up as two changes, so a reader may catch the azimuth between them with no
    // axis, which is -1. In round 4 the axis goes from 0 (round 3) through -1 to 1.
    const int azimuthAxis = stepsDone == 6 ? -1 : axisFor (roundOf (7));
    s.ambisonic = { azimuthAxis, 1, 2, 0.5f, 0.5f, 0.5f };
    // The azimuth axis is stored here as well as in the ambisonic record, and both copies must
    // change together within a frame.
    s.parameterAxes[(int) SnapshotParameter::ambiAzimuth] = azimuthAxis;
    s.parameterAxes[(int) SnapshotParameter::ambiElevation] = 1;
    s.parameterAxes[(int) SnapshotParameter::ambiDistance] = 2;
    s.gravity = (float) roundOf (8);
    const bool repel = (roundOf (4) % 2) != 0;
    s.gravityReceiveMask = 1u << 3;
    s.gravityInvertMask = repel ? 1u << 3 : 0u;

    auto& v = e.values;
    v.gain = (float) roundOf (2);
    v.linkedPathUuid = linkFor (roundOf (5));
    v.muted = (roundOf (10) % 2) != 0;
    v.soloed = (roundOf (11) % 2) == 0;
    v.pathDirection = roundOf (12) % 3;
    v.pathLooping = (roundOf (13) % 2) != 0;
    v.playbackRate = (double) roundOf (14);
    v.pathSpeed = (double) roundOf (15);
    return e;
}

bool sameSnapshot (const ObjectSnapshot& one, const ObjectSnapshot& other)
{
    // Compares raw bytes, so a field added to one of these records is covered too, but padding
    // bytes would also count as a difference.
    const auto sameRecord = [] (const auto& x, const auto& y) { return std::memcmp (&x, &y, sizeof (x)) == 0; };

    return one.posX == other.posX && one.posY == other.posY && one.posZ == other.posZ && sameRecord (one.spatial, other.spatial)
           && sameRecord (one.ambisonic, other.ambisonic) && sameRecord (one.parameterAxes, other.parameterAxes)
           && one.gravity == other.gravity && one.gravityReceiveMask == other.gravityReceiveMask
           && one.gravityInvertMask == other.gravityInvertMask;
}

bool sameValues (const ObjectBlockValues& one, const ObjectBlockValues& other)
{
    return one.gain == other.gain && one.muted == other.muted && one.soloed == other.soloed
           && one.playbackRate == other.playbackRate && one.linkedPathUuid == other.linkedPathUuid
           && one.pathSpeed == other.pathSpeed && one.pathDirection == other.pathDirection
           && one.pathLooping == other.pathLooping;
}

bool isAStateBetweenEdits (const ObjectSnapshot& snapshot, const ObjectBlockValues& values)
{
    // A float holds whole numbers exactly up to 16,777,216, so the cast gives back the round that
    // was written.
    const int k = (int) snapshot.posX;

    // Starts at 1 because posX already showing k means the first edit is done. No edits of round k
    // + 1 is the same state as all sixteen of round k.
    for (int j = 1; j <= stepsPerRound; ++j)
    {
        const auto expected = stateAfter (k, j);
        if (sameSnapshot (snapshot, expected.snapshot) && sameValues (values, expected.values))
            return true;
    }

    return false;
}

std::string describeFrame (const ObjectSnapshot& s, const ObjectBlockValues& v)
{
    char text[512];
    std::snprintf (text, sizeof (text),
                   "pos %g %g %g, pan axis %d, azimuth axis %d, gravity %g, masks %x %x, gain %g, link '%s', muted %d, "
                   "soloed %d, direction %d, looping %d, rate %g, speed %g",
                   s.posX, s.posY, s.posZ, s.spatial.panAxis, s.ambisonic.azimuthAxis, s.gravity, s.gravityReceiveMask,
                   s.gravityInvertMask, v.gain, v.linkedPathUuid.chars, v.muted, v.soloed, v.pathDirection, v.pathLooping,
                   v.playbackRate, v.pathSpeed);
    return text;
}
} // namespace

TEST (SpaceObjectConcurrency, TheAudioThreadOnlyEverSeesWholeConsistentStates)
{
    auto node = createDefaultSpaceObject ("Wave Looper", 0);
    SpaceObject object (node);

    // Completes round 0 before the reader starts. The object's default values match no predicted
    // state, so an early read would otherwise be reported as bad.
    for (int step = 1; step <= stepsPerRound; ++step)
        writeStep (object, node, 0, step);

    std::atomic<bool> stop{ false };
    std::atomic<int> roundsSeen{ 0 };
    // Not atomic: only the audio thread touches it while running, and the test reads it after
    // join.
    std::string firstBadState;

    std::thread audioThread (
        [&]
        {
            ObjectSnapshot snapshot;
            ObjectBlockValues values;
            // Starting at -1 lets round 0 count as seen, since it differs from any round the
            // reader can meet.
            int lastRound = -1;

            while (!stop.load (std::memory_order_relaxed))
            {
                object.readAudioState (snapshot, values);

                if (firstBadState.empty() && !isAStateBetweenEdits (snapshot, values))
                    firstBadState = describeFrame (snapshot, values);

                // Counts changes of round as the reader meets them; rounds written between two
                // reads are skipped.
                if ((int) snapshot.posX != lastRound)
                {
                    lastRound = (int) snapshot.posX;
                    roundsSeen.fetch_add (1, std::memory_order_relaxed);
                }
            }
        });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    int round = 0;

    // Edits for at least 1.5 seconds, and longer if the reader was scheduled late. Of three rounds
    // seen at most one is round 0, so at least two were read after the edits began.
    while (juce::Time::getMillisecondCounterHiRes() - start < 1500.0 || roundsSeen.load() < 3)
    {
        ++round;

        for (int step = 1; step <= stepsPerRound; ++step)
            writeStep (object, node, round, step);

        // Gives up after 15 seconds if the reader makes no progress. Checking only between rounds
        // leaves the last round complete, which the final comparison with all sixteen steps relies
        // on.
        if (juce::Time::getMillisecondCounterHiRes() - start > 15000.0)
            break;
    }

    stop = true;
    // The join must come before firstBadState is read and before the object the thread refers to
    // goes out of scope.
    audioThread.join();

    EXPECT_TRUE (firstBadState.empty()) << "the audio thread saw: " << firstBadState;
    EXPECT_GE (roundsSeen.load(), 3) << "the reader never ran alongside the edits";

    // After the edits stop, the next read gives the final state.
    ObjectSnapshot snapshot;
    ObjectBlockValues values;
    object.readAudioState (snapshot, values);
    const auto expected = stateAfter (round, stepsPerRound);
    EXPECT_TRUE (sameSnapshot (snapshot, expected.snapshot) && sameValues (values, expected.values))
        << describeFrame (snapshot, values) << " after " << round << " rounds";
}
