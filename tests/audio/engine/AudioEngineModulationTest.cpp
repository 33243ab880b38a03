/*
 * Checks how the engine moves objects along linked Paths, pulls them by gravity, modulates
 * parameters by oscillators and axis bindings, and ramps their levels. A case describes its
 * objects as value trees, puts them into the harness's document, starts the device and renders
 * blocks, then reads the result from the samples or from engine getters addressed by the object's
 * uuid. While a device runs, an edit of the document shows in those getters once another block is
 * rendered, so the order is edit, render, read. Blocks of the default harness hold 512 samples,
 * which the sample offsets rely on.
 */
#include "audio/effects/DelayEffect.h"
#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

namespace
{
// Repeats one character 32 times. The same character gives the same uuid again, so a link can be
// written before its target exists, and 'a' sorts before 'b' where a case depends on uuid order.
juce::String fixedUuid (char digit) { return juce::String::repeatedString (juce::String::charToString (digit), 32); }

// Adds a Path with the given x, y, z points and returns its tree, which shares its data with the
// document: edits through the returned tree are edits of the Path the engine follows.
juce::ValueTree addPath (EngineHarness& h, std::initializer_list<std::array<float, 3>> points)
{
    // The Path joins the document empty and gets its points there, so the engine has to notice
    // points appended to a Path it already knows.
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));

    for (const auto& p : points)
        PathPoints::append (path, p[0], p[1], p[2], nullptr);

    return path;
}
} // namespace

//==============================================================================
TEST (AudioEnginePaths, AnObjectFollowsItsLinkedPathAtItsSpeed)
{
    EngineHarness h;
    // y and z are the same at both points, so they come out the same at any phase, while x runs
    // from 0 to 1 and equals the phase.
    auto path = addPath (h, { { 0.0f, 0.2f, 0.3f }, { 1.0f, 0.2f, 0.3f } });
    auto looper = h.makeDcLooper (0.05f, 0.5f, 0.5f, 0.5f);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    looper.setProperty (TreeKeys::pathSpeed, 2.0, nullptr);
    h.add (looper);
    h.start();
    // The transport is not started here: following begun by this call runs with the device alone.
    h.engine->startPathFollowing (uuidOf (looper));

    // 48000 samples at speed 2 cover a fifth of the path.
    h.renderSamples (48000);
    float x = 0, y = 0, z = 0, phase = 0;
    ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (looper), x, y, z));
    ASSERT_TRUE (h.engine->getPathFollowPhase (uuidOf (looper), phase));
    EXPECT_NEAR (phase, 0.2f, 1.0e-4f);
    EXPECT_NEAR (x, 0.2f, 1.0e-4f);
    EXPECT_NEAR (y, 0.2f, 1.0e-6f);
    EXPECT_NEAR (z, 0.3f, 1.0e-6f);

    // A dragged point is followed from the next block on.
    path.getChild (1).setProperty (TreeKeys::posY, 0.6, nullptr);
    h.render (1);
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    // On a straight line a fifth of the way along, y is now 0.2 + 0.2 × 0.4 = 0.28. The bound of
    // 0.25 lies between that and the old 0.2.
    EXPECT_GT (y, 0.25f);

    // Removing the Path keeps the link: the follower stands at its own
    // position while the Path is gone and follows on when undo brings it back.
    h.undo.beginNewTransaction();
    // Removed through the undo manager in a transaction of its own, so that one undo brings back
    // just this Path and one redo takes it away again.
    h.objects().removeChild (path, &h.undo);
    EXPECT_EQ (looper[TreeKeys::linkedPathUUID].toString(), uuidOf (path));
    h.render (8);
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    EXPECT_EQ (x, 0.5f);
    EXPECT_EQ (y, 0.5f);

    ASSERT_TRUE (h.undo.undo());
    h.render (1);
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    // The tolerance shows that the phase stood still while the Path was gone. The two blocks that
    // were followed since the first check add 2 × 512 × 0.2 / 48000, about 0.004; had the eight
    // blocks in between counted too, they would add another 0.017 and x would be past 0.21.
    EXPECT_NEAR (x, 0.2f, 0.01f);
    EXPECT_GT (y, 0.25f);

    ASSERT_TRUE (h.undo.redo());
    h.render (1);
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    EXPECT_EQ (x, 0.5f);
}

// A follower may come before its Path: a Space loaded with the follower first,
// or a Path pasted back after it was cut. The follower takes the Path up as
// soon as it is there.
TEST (AudioEnginePaths, AFollowerTakesUpAPathThatArrivesAfterIt)
{
    EngineHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.5f, 0.5f, 0.5f);
    // At this point no object in the document has this uuid, so the link leads nowhere until the
    // Path is added below.
    looper.setProperty (TreeKeys::linkedPathUUID, fixedUuid ('p'), nullptr);
    looper.setProperty (TreeKeys::pathFollowing, true, nullptr);
    h.add (looper);
    h.start();
    h.play();
    h.render (4);

    float x = 0, y = 0, z = 0;
    ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (looper), x, y, z));
    // The object follows, but without a Path it stands at its stored position.
    EXPECT_EQ (y, 0.5f);

    auto path = EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f);
    // The uuid is set before the Path is added, so the link already matches when the Path arrives.
    path.setProperty (TreeKeys::uuid, fixedUuid ('p'), nullptr);
    PathPoints::append (path, 0.0f, 0.1f, 0.3f, nullptr);
    PathPoints::append (path, 1.0f, 0.1f, 0.3f, nullptr);
    h.add (path);
    h.render (1);
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    // y and z are constant along this Path and differ from the looper's own 0.5, so they show that
    // the Path was taken up whatever the phase is by now. x depends on the phase and is left out.
    EXPECT_NEAR (y, 0.1f, 1.0e-6f);
    EXPECT_NEAR (z, 0.3f, 1.0e-6f);
}

// A hand-made session may give a Path any uuid: a long one is followed, and a
// second Path whose uuid starts with the same 32 characters is not taken for it.
TEST (AudioEnginePaths, PathsWithUuidsLongerThanAUuidAreFollowed)
{
    EngineHarness h;
    const auto stem = juce::String::repeatedString ("a", 32);
    // The two Paths differ in y and z, 0.2 and 0.3 against 0.9 and 0.9, so the position read at
    // the end tells which one was followed. Both get their long uuids after joining the document,
    // but before the looper that links to one of them.
    auto path = addPath (h, { { 0.0f, 0.2f, 0.3f }, { 1.0f, 0.2f, 0.3f } });
    path.setProperty (TreeKeys::uuid, stem + "-first-path", nullptr);
    auto other = addPath (h, { { 0.0f, 0.9f, 0.9f }, { 1.0f, 0.9f, 0.9f } });
    other.setProperty (TreeKeys::uuid, stem + "-other-path", nullptr);

    auto looper = h.makeDcLooper (0.05f, 0.5f, 0.5f, 0.5f);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    looper.setProperty (TreeKeys::pathSpeed, 2.0, nullptr);
    h.add (looper);
    h.start();
    h.engine->startPathFollowing (uuidOf (looper));
    h.renderSamples (48000);

    float x = 0, y = 0, z = 0;
    ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (looper), x, y, z));
    EXPECT_NEAR (x, 0.2f, 1.0e-3f);
    EXPECT_NEAR (y, 0.2f, 1.0e-6f);
    EXPECT_NEAR (z, 0.3f, 1.0e-6f);
}

// With a single point there is no line to move along, so the object keeps its own position. Its
// phase still advances, which shows that it counts as following.
TEST (AudioEnginePaths, APathWithFewerThanTwoPointsLeavesTheObjectWhereItIs)
{
    EngineHarness h;
    // The point lies at 0, away from the looper's x of 0.4, so an object that jumped to it would
    // be noticed.
    auto path = addPath (h, { { 0.0f, 0.0f, 0.0f } });
    auto looper = h.makeDcLooper (0.05f, 0.4f, 0.5f, 0.5f);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    h.add (looper);
    h.start();
    h.engine->startPathFollowing (uuidOf (looper));
    h.render (20);

    float x = 0, y = 0, z = 0, phase = 0;
    h.engine->getModulatedPosition (uuidOf (looper), x, y, z);
    EXPECT_EQ (x, 0.4f);
    ASSERT_TRUE (h.engine->getPathFollowPhase (uuidOf (looper), phase));
    EXPECT_GT (phase, 0.0f);
}

// Transport start resumes stored path following; a stop ends it, but
// following started from the user interface goes on.
TEST (AudioEnginePaths, TransportStartsAndStopsStoredFollowing)
{
    // Both objects link the same Path. Only the first has following stored in the document; the
    // second is started by a direct call, so the two differ in nothing but who started them.
    EngineHarness h;
    auto path = addPath (h, { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    auto stored = h.makeDcLooper (0.05f, 0.5f);
    stored.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    stored.setProperty (TreeKeys::pathFollowing, true, nullptr);
    auto manual = h.makeDcLooper (0.05f, 0.5f);
    manual.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    h.add (stored);
    h.add (manual);
    h.start();

    float phase = 0;
    // The getter returns false for an object that is not following. Following stored in the
    // document does not begin with the device, it waits for the transport.
    EXPECT_FALSE (h.engine->getPathFollowPhase (uuidOf (stored), phase));
    h.play();
    h.engine->startPathFollowing (uuidOf (manual));
    h.render (4);
    EXPECT_TRUE (h.engine->getPathFollowPhase (uuidOf (stored), phase));

    h.engine->getTransport().stop();
    // With the device running, blocks are rendered after the stop before its effect is read.
    h.render (4);
    EXPECT_FALSE (h.engine->getPathFollowPhase (uuidOf (stored), phase));
    EXPECT_TRUE (h.engine->getPathFollowPhase (uuidOf (manual), phase));
}

// With no sound device running, a play or stop is taken up at once, from the
// document as it is now: an object told to follow its Path after it was
// added follows it from the play, and keeps following once a device starts.
TEST (AudioEnginePaths, WithoutADeviceAPlayFollowsWhatTheDocumentSaysNow)
{
    EngineHarness h;
    // Without a started device, the case chooses the Space itself before it adds objects.
    h.engine->setCurrentSpace (h.space());
    auto path = addPath (h, { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    // Link and following are set after the looper was added, so the play below must read them from
    // the document and not from what was known when the object joined.
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    looper.setProperty (TreeKeys::pathFollowing, true, nullptr);

    float phase = 0;
    h.play();
    // No block has been rendered, yet following is already on. The same holds for the stop below.
    EXPECT_TRUE (h.engine->getPathFollowPhase (uuidOf (looper), phase));

    h.engine->getTransport().stop();
    EXPECT_FALSE (h.engine->getPathFollowPhase (uuidOf (looper), phase));
    h.play();

    h.start();
    h.render (4);
    EXPECT_TRUE (h.engine->getPathFollowPhase (uuidOf (looper), phase));
    // Being followed does not prove movement; a phase above 0 shows that the rendered blocks carry
    // the following on.
    EXPECT_GT (phase, 0.0f);
}

//==============================================================================
TEST (AudioEngineGravity, SourcesBelowTheThresholdPullNothingAndModesSetTheSign)
{
    // Source and receiver stand on the same spot. The pull falls off with exp (-6 d²), which is 1
    // at distance 0, so the expected value is the source's gravity itself, with a minus sign for
    // Repel. Gravity of 0.001 still pulls in full, 0.0009 gives exactly 0.
    struct Case
    {
        const char* name;
        float gravity;
        int mode;
        float expected;
    };

    const Case cases[] = {
        { "below the threshold", 0.0009f, (int) GravityReceiveMode::Attract, 0.0f },
        { "at the threshold", 0.001f, (int) GravityReceiveMode::Attract, 0.001f },
        { "full attraction", 1.0f, (int) GravityReceiveMode::Attract, 1.0f },
        { "full repulsion", 1.0f, (int) GravityReceiveMode::Repel, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        auto source = h.makeDcLooper (0.0f, 0.3f, 0.3f, 0.3f);
        source.setProperty (TreeKeys::gravity, (double) c.gravity, nullptr);
        auto receiver = h.makeDcLooper (0.05f, 0.3f, 0.3f, 0.3f);
        receiver.setProperty (TreeKeys::gravRecvGain, c.mode, nullptr);
        h.add (source);
        h.add (receiver);
        h.start();
        h.play();
        h.render (1);
        EXPECT_NEAR (h.engine->getGravityModulation (uuidOf (receiver), TreeKeys::gain), c.expected, 1.0e-6f);
        // The source has no receive mode for its gain, so its own gravity does not act on it.
        EXPECT_EQ (h.engine->getGravityModulation (uuidOf (source), TreeKeys::gain), 0.0f);
    }
}

// Receivers are taken in ascending uuid order: a later one is pulled toward
// where an earlier one has already moved.
TEST (AudioEngineGravity, PositionsArePulledInUuidOrder)
{
    // Both objects pull and both receive on x. The first moves from 0.2 toward 0.8, and the second
    // is then pulled toward the place the first has reached, not toward its stored 0.2.
    EngineHarness h;
    auto first = h.makeDcLooper (0.0f, 0.2f, 0.5f, 0.5f);
    auto second = h.makeDcLooper (0.0f, 0.8f, 0.5f, 0.5f);
    first.setProperty (TreeKeys::uuid, fixedUuid ('a'), nullptr);
    second.setProperty (TreeKeys::uuid, fixedUuid ('b'), nullptr);

    for (auto* object : { &first, &second })
    {
        object->setProperty (TreeKeys::gravity, 1.0, nullptr);
        object->setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
    }

    // Added in the reverse of uuid order, so the result cannot come from the order in the
    // document.
    h.add (second);
    h.add (first);
    h.start();
    h.render (1);

    // The pull is the distance times exp (-6 d²). For the first, 0.2 + 0.6 × exp (-2.16) is about
    // 0.2692. The gap is then about -0.5308 and the second lands near 0.7021. Pulled toward the
    // stored 0.2 instead, it would land near 0.7308, far outside the tolerance.
    const float firstX = 0.2f + 0.6f * std::exp (-6.0f * 0.36f);
    const float gap = firstX - 0.8f;
    const float secondX = 0.8f + gap * std::exp (-6.0f * gap * gap);
    float x = 0, y = 0, z = 0;
    h.engine->getModulatedPosition (fixedUuid ('a'), x, y, z);
    EXPECT_NEAR (x, firstX, 1.0e-5f);
    EXPECT_EQ (y, 0.5f);
    h.engine->getModulatedPosition (fixedUuid ('b'), x, y, z);
    EXPECT_NEAR (x, secondX, 1.0e-5f);
    EXPECT_EQ (h.engine->getGravityModulation (fixedUuid ('b'), TreeKeys::posY), 0.1f);
}

// Who pulls and who receives follows the document while playing: gravity
// switched on or off, receivers added, sources removed and put back.
TEST (AudioEngineGravity, PullsFollowLiveEditsOfSourcesAndReceivers)
{
    // Everything stands on one spot, so a pull equals the source's gravity with the sign of the
    // receiver's mode. The source starts without gravity, which each step below then changes or
    // takes away.
    EngineHarness h;
    auto source = h.add (h.makeDcLooper (0.0f, 0.3f, 0.3f, 0.3f));
    auto receiver = h.makeDcLooper (0.05f, 0.3f, 0.3f, 0.3f);
    receiver.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Attract, nullptr);
    h.add (receiver);
    h.start();
    h.play();

    auto late = h.makeDcLooper (0.05f, 0.3f, 0.3f, 0.3f);
    late.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Repel, nullptr);

    // Renders one block so that the last edit is taken up, then reads the gravity on the object's
    // gain. Each call therefore moves the engine on by a block.
    const auto pullOn = [&h] (const juce::ValueTree& object)
    {
        h.render (1);
        return h.engine->getGravityModulation (uuidOf (object), TreeKeys::gain);
    };

    EXPECT_EQ (pullOn (receiver), 0.0f);

    source.setProperty (TreeKeys::gravity, 0.5, nullptr);
    EXPECT_NEAR (pullOn (receiver), 0.5f, 1.0e-6f);

    h.add (late);
    EXPECT_NEAR (pullOn (late), -0.5f, 1.0e-6f);
    EXPECT_NEAR (pullOn (receiver), 0.5f, 1.0e-6f);

    h.objects().removeChild (source, nullptr);
    EXPECT_EQ (pullOn (receiver), 0.0f);
    EXPECT_EQ (pullOn (late), 0.0f);

    // The same tree returns with its gravity of 0.5 still set, so it pulls again without a further
    // edit.
    h.add (source);
    EXPECT_NEAR (pullOn (receiver), 0.5f, 1.0e-6f);

    // Switching one receiver off must leave the other one pulled, which the check on the repelled
    // object confirms.
    receiver.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Off, nullptr);
    EXPECT_EQ (pullOn (receiver), 0.0f);
    EXPECT_NEAR (pullOn (late), -0.5f, 1.0e-6f);

    source.setProperty (TreeKeys::gravity, 0.0, nullptr);
    EXPECT_EQ (pullOn (late), 0.0f);
}

// An object added while playing takes its place in uuid order among the
// receivers, as it would in a loaded Space.
TEST (AudioEngineGravity, AReceiverAddedWhilePlayingIsPulledInUuidOrder)
{
    EngineHarness h;
    auto first = h.makeDcLooper (0.0f, 0.2f, 0.5f, 0.5f);
    auto second = h.makeDcLooper (0.0f, 0.8f, 0.5f, 0.5f);
    first.setProperty (TreeKeys::uuid, fixedUuid ('a'), nullptr);
    second.setProperty (TreeKeys::uuid, fixedUuid ('b'), nullptr);

    for (auto* object : { &first, &second })
    {
        object->setProperty (TreeKeys::gravity, 1.0, nullptr);
        object->setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
    }

    h.add (second);
    h.start();
    // The object with the lower uuid joins last, with the device already running. If it were
    // simply put at the end of the receivers, the other would be pulled first, toward 0.2, and
    // land near 0.7308 instead of about 0.7021.
    h.add (first);
    h.render (1);

    const float firstX = 0.2f + 0.6f * std::exp (-6.0f * 0.36f);
    const float gap = firstX - 0.8f;
    float x = 0, y = 0, z = 0;
    h.engine->getModulatedPosition (fixedUuid ('b'), x, y, z);
    EXPECT_NEAR (x, 0.8f + gap * std::exp (-6.0f * gap * gap), 1.0e-5f);
}

// Gravity on an effect parameter is read by the effect's place in the chain and the parameter's
// name. It is 0 until the effect's own receive property is switched on, which may happen while the
// device runs.
TEST (AudioEngineGravity, EffectParametersReceiveThroughTheirKeys)
{
    EngineHarness h;
    auto source = h.makeDcLooper (0.0f, 0.5f);
    source.setProperty (TreeKeys::gravity, 0.5, nullptr);
    auto receiver = h.makeDcLooper (0.05f, 0.5f);
    auto delay = EngineHarness::addEffect (receiver, (int) EffectType::Delay);
    h.add (source);
    h.add (receiver);
    h.start();
    h.render (1);
    EXPECT_EQ (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), 0.0f);

    delay.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Repel, nullptr);
    h.render (1);
    // Source and receiver share a position, so gravity of 0.5 arrives undiminished and Repel turns
    // its sign.
    EXPECT_NEAR (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), -0.5f, 1.0e-6f);

    // Questions that have no answer: a slot past the single effect in the chain, a plugin
    // parameter asked of a Delay, and a name no parameter has. They give 0 instead of failing.
    struct Unanswered
    {
        int slot;
        juce::Identifier id;
    };

    for (const auto& u : { Unanswered{ 8, TreeKeys::mix }, Unanswered{ 0, "pluginParam_30" }, Unanswered{ 0, "wobble" } })
        EXPECT_EQ (h.engine->getEffectGravityModulation (uuidOf (receiver), u.slot, u.id), 0.0f);
}

// An effect that already receives gravity (pasted, or brought back by undo)
// makes its object a receiver as soon as it joins the chain, though nothing
// else of the object receives; taken out, its object stops receiving.
TEST (AudioEngineGravity, AReceivingEffectJoiningAChainIsPulled)
{
    EngineHarness h;
    auto source = h.makeDcLooper (0.0f, 0.5f);
    source.setProperty (TreeKeys::gravity, 0.5, nullptr);
    auto receiver = h.makeDcLooper (0.05f, 0.5f);
    // The effect already in the chain receives nothing, so at first the object is no receiver at
    // all. Adding it here also creates the chain node that is looked up below.
    EngineHarness::addEffect (receiver, (int) EffectType::Delay);
    h.add (source);
    h.add (receiver);
    h.start();
    h.play();
    h.render (1);
    EXPECT_EQ (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), 0.0f);

    auto chain = receiver.getChildWithName (TreeKeys::fxChain);
    auto pulled = EngineHarness::makeEffect ((int) EffectType::Delay);
    pulled.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Attract, nullptr);
    h.undo.beginNewTransaction();
    // Inserted at the front, so slot 0 now means the new effect and the old one moves to slot 1.
    // After the undo slot 0 is the old effect again, which is why the same question then gives 0.
    chain.addChild (pulled, 0, &h.undo);
    h.render (1);
    EXPECT_NEAR (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), 0.5f, 1.0e-6f);

    ASSERT_TRUE (h.undo.undo());
    h.render (1);
    EXPECT_EQ (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), 0.0f);

    ASSERT_TRUE (h.undo.redo());
    h.render (1);
    EXPECT_NEAR (h.engine->getEffectGravityModulation (uuidOf (receiver), 0, TreeKeys::mix), 0.5f, 1.0e-6f);
}

//==============================================================================
TEST (AudioEngineLevels, SoloRampsTheOthersDownOverTenMillisecondsAndMutedSoundsFreeze)
{
    EngineHarness h;
    // One looper hard left and one hard right, so each output channel carries a single object and
    // its level can be read there directly.
    auto left = h.add (h.makeDcLooper (0.05f, 0.0f));
    auto right = h.add (h.makeDcLooper (0.05f, 1.0f));
    h.start();
    h.play();
    const auto settled = h.render (10);
    const float level = settled.getSample (1, 10 * 512 - 1);

    left.setProperty (TreeKeys::soloed, true, nullptr);
    const auto soloed = h.render (2);
    // Ten milliseconds are 480 samples: sample 240 is half the old level and sample 511, still in
    // the first block, is past the end of the ramp. The soloed side must not change at all.
    EXPECT_NEAR (soloed.getSample (1, 240), 0.5f * level, 0.05f * level); // halfway down the ramp
    EXPECT_LT (std::abs (soloed.getSample (1, 511)), 1.0e-6f);
    EXPECT_NEAR (soloed.getSample (0, 1023), settled.getSample (0, 10 * 512 - 1), 1.0e-6f);

    // The silenced looper no longer runs: its playhead stays put.
    AudioEngine::WaveformDisplayInfo before, after;
    // Read after the ramp has ended, so the playhead is compared from the moment the object is
    // silent and not while it still fades.
    ASSERT_TRUE (h.engine->getWaveformDisplayInfo (uuidOf (right), before));
    h.render (20);
    h.engine->getWaveformDisplayInfo (uuidOf (right), after);
    EXPECT_EQ (before.playhead, after.playhead);

    left.setProperty (TreeKeys::soloed, false, nullptr);
    h.render (2);
    h.engine->getWaveformDisplayInfo (uuidOf (right), after);
    EXPECT_GT (after.playhead, before.playhead);
}

// An object that starts silent is never heard for a ramp's length.
TEST (AudioEngineLevels, LevelRampsStartWhereTheObjectStands)
{
    // Two ways to start silent: by gain 0 when joining a running engine, and by mute before the
    // device starts. A ramp that began at full level would be heard in the first block, so the
    // peak over four blocks must be exactly 0.
    struct Case
    {
        const char* name;
        bool addWhilePlaying;
        double gain;
        bool muted;
    };

    for (const auto& c : { Case{ "added at gain 0", true, 0.0, false }, Case{ "muted at device start", false, 1.0, true } })
    {
        SCOPED_TRACE (c.name);
        EngineHarness h;
        auto looper = h.makeDcLooper (0.05f, 0.5f);
        looper.setProperty (TreeKeys::gain, c.gain, nullptr);
        looper.setProperty (TreeKeys::muted, c.muted, nullptr);

        if (!c.addWhilePlaying)
            h.add (looper);

        h.start();
        h.play();

        if (c.addWhilePlaying)
            h.add (looper);

        EXPECT_EQ (SignalMeasure::peakOfAllChannels (h.render (4)), 0.0);
    }
}

// Values that are not finite come in by three ways: direct calls to the engine, a property in the
// document and an oscillator's settings. The output must stay finite, and the sound must go on.
TEST (AudioEngineLevels, NonNumbersNeverReachTheSound)
{
    EngineHarness h;
    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    h.start();
    h.play();
    h.render (2);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    h.engine->setObjectPlaybackRate (uuidOf (looper), nan);
    h.engine->setObjectLoopStart (uuidOf (looper), std::numeric_limits<double>::infinity());
    looper.setProperty (TreeKeys::gain, nan, nullptr);
    EngineHarness::addLfo (looper, TreeKeys::playbackRate.toString(), std::numeric_limits<float>::infinity(), 1.0f);

    const auto out = h.render (20);
    EXPECT_TRUE (SignalMeasure::allFinite (out));
    // Looks at the last of the 20 blocks only: silence would be finite too, so this shows that the
    // looper still plays after the bad values.
    EXPECT_GT (SignalMeasure::peak (out, 0, 19 * 512), 0.01);
    auto* engine = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (engine, nullptr);
    // The infinite loop start was not taken over; the value is still 0.
    EXPECT_EQ (engine->getLoopStart(), 0.0);
}

// A device that reports a sample rate of 0 leaves the engine unprepared. Rendering is still
// allowed and gives silence.
TEST (AudioEngineLevels, ADeviceAtRateZeroStaysSilent)
{
    EngineHarness h (0.0, 512);
    h.add (h.makeDcLooper (0.05f, 0.5f));
    h.start();
    h.play();
    EXPECT_FALSE (h.engine->isPrepared());
    EXPECT_EQ (SignalMeasure::peakOfAllChannels (h.render (2)), 0.0);
}

//==============================================================================
// Oscillators move a parameter for one block only; axis bindings stay.
TEST (AudioEngineModulation, OscillatorsActForOneBlockWhileAxisValuesStay)
{
    // The loop start has an oscillator around its stored 0.2 and the loop end is bound to the x
    // position of 0.7, so one object shows both behaviours side by side.
    EngineHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.7f);
    looper.setProperty (TreeKeys::loopStart, 0.2, nullptr);
    EngineHarness::addLfo (looper, TreeKeys::loopStart.toString(), 5.0f, 0.5f, (int) LfoShape::Square);
    juce::ValueTree binding (TreeKeys::axisBinding);
    binding.setProperty (TreeKeys::bindParam, TreeKeys::loopEnd.toString(), nullptr);
    binding.setProperty (TreeKeys::bindAxis, (int) Axis::X, nullptr);
    looper.appendChild (binding, nullptr);
    h.add (looper);
    h.start();
    h.play();
    h.render (3);

    auto* engine = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (engine, nullptr);
    // Shows that the oscillator really moved the loop start. Without this, finding the stored 0.2
    // below would also pass if the oscillator did nothing.
    EXPECT_NE (h.engine->getLfoModulation (uuidOf (looper), TreeKeys::loopStart), 0.0f);
    EXPECT_DOUBLE_EQ (engine->getLoopStart(), 0.2);
    // The axis value goes straight to the loop end, x of 0.7 giving 0.7, and is still there after
    // the block.
    EXPECT_NEAR (engine->getLoopEnd(), 0.7, 1.0e-6);
}

// An oscillator on an effect parameter swings it around the stored value.
TEST (AudioEngineModulation, OscillatorsOnEffectParametersStayInsideTheirRange)
{
    EngineHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.5f);
    auto delay = EngineHarness::addEffect (looper, (int) EffectType::Delay);
    delay.setProperty (TreeKeys::delayTime, 1500.0, nullptr);
    // An effect parameter is named by the effect's slot uuid, a colon and the parameter, so the
    // oscillator stays with its effect and not with a place in the chain.
    EngineHarness::addLfo (looper, delay[TreeKeys::fxSlotUuid].toString() + ":delayTime", 20.0f, 1.0f, (int) LfoShape::Square);
    h.add (looper);
    h.start();
    h.play();

    auto* chain = h.engine->getObjectChain (uuidOf (looper));
    ASSERT_NE (chain, nullptr);
    auto* effect = dynamic_cast<DelayEffect*> (chain->getEffectProcessor (delay[TreeKeys::fxSlotUuid].toString()));
    ASSERT_NE (effect, nullptr);

    // Between blocks the stored value is back.
    for (int i = 0; i < 5; ++i)
    {
        h.render (1);
        EXPECT_EQ (effect->getDelayTime(), 1500.0f);
    }

    // Proves that the oscillator was at work, since an idle one would leave the delay time at 1500
    // as well.
    EXPECT_NE (
        h.engine->getLfoModulation (uuidOf (looper), juce::Identifier (delay[TreeKeys::fxSlotUuid].toString() + ":delayTime")),
        0.0f);
}

// An effect parameter bound to an axis follows the object along it across
// the parameter's range; a binding naming no single "slot:parameter" moves
// nothing.
TEST (AudioEngineModulation, AxisBindingsOfEffectParametersFollowThePosition)
{
    EngineHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.25f, 0.5f);
    auto delay = EngineHarness::addEffect (looper, (int) EffectType::Delay);
    const auto slotId = delay[TreeKeys::fxSlotUuid].toString();
    delay.setProperty (TreeKeys::delayTime, 100.0, nullptr);
    delay.setProperty (TreeKeys::feedback, 0.5, nullptr);

    // Bindings are children of the object's tree. They are appended before the object joins the
    // document, so the engine finds them when it takes the object up.
    const auto bind = [&looper] (const juce::String& parameter, Axis axis)
    {
        juce::ValueTree binding (TreeKeys::axisBinding);
        binding.setProperty (TreeKeys::bindParam, parameter, nullptr);
        binding.setProperty (TreeKeys::bindAxis, (int) axis, nullptr);
        looper.appendChild (binding, nullptr);
    };

    bind (slotId + ":delayTime", Axis::X);
    // Two colons make this name no single slot and parameter, so the binding is ignored and the
    // feedback keeps its stored 0.5.
    bind (slotId + ":feedback:" + slotId, Axis::Y);
    h.add (looper);
    h.start();
    h.play();
    h.render (2);

    auto* effect = dynamic_cast<DelayEffect*> (h.engine->getObjectChain (uuidOf (looper))->getEffectProcessor (slotId));
    ASSERT_NE (effect, nullptr);
    // The delay time runs from 1 to 2000 along the axis: x of 0.25 gives 1 + 1999 × 0.25 = 500.75
    // instead of the stored 100, and x of 1 gives 2000 after the live edit below.
    EXPECT_NEAR (effect->getDelayTime(), 1.0f + 1999.0f * 0.25f, 0.01f);
    EXPECT_FLOAT_EQ (effect->getFeedback(), 0.5f);

    looper.setProperty (TreeKeys::posX, 1.0, nullptr);
    h.render (2);
    EXPECT_NEAR (effect->getDelayTime(), 2000.0f, 0.01f);
}

// Azimuth and elevation of 0.5 point to the middle, where only the first and fourth encoder gains
// are left and both equal the distance's scale: 1 at distance 0 and a sixth at distance 1.
TEST (AudioEngineModulation, BinauralOutputEncodesFromTheStoredDirection)
{
    struct Case
    {
        double distance;
        float scale;
    };

    // Stored values, and a new object's axis bindings (azimuth X, elevation Y, distance Z).
    for (const bool bound : { false, true })
    {
        for (const auto& c : { Case{ 0.0, 1.0f }, Case{ 1.0, 1.0f / 6.0f } })
        {
            SCOPED_TRACE (bound ? "bound" : "stored");
            EngineHarness h;
            h.composition.setOutputMode ((int) OutputMode::Binaural);
            // The source of the distance not meant to count gets a misleading value: z is 0.3 when
            // the stored distance applies, and the stored distance is 0.7 when z is bound to it.
            // Reading the wrong one would give another scale.
            auto looper = h.makeDcLooper (0.05f, 0.5f, 0.5f, bound ? (float) c.distance : 0.3f);

            // The looper comes with axis bindings, which would override the stored direction. They
            // are removed from the last child to the first, because a removal shifts the children
            // behind it.
            if (!bound)
                for (int i = looper.getNumChildren(); --i >= 0;)
                    if (looper.getChild (i).hasType (TreeKeys::axisBinding))
                        looper.removeChild (i, nullptr);

            looper.setProperty (TreeKeys::ambiAzimuth, 0.5, nullptr);
            looper.setProperty (TreeKeys::ambiElevation, 0.5, nullptr);
            looper.setProperty (TreeKeys::ambiDistance, bound ? 0.7 : c.distance, nullptr);
            h.add (looper);
            h.start();
            h.play();
            const auto out = h.render (20);
            const auto gains = h.engine->getEncoderGains (uuidOf (looper));
            EXPECT_NEAR (gains[0], c.scale, 1.0e-6f);
            EXPECT_NEAR (gains[1], 0.0f, 1.0e-6f);
            EXPECT_NEAR (gains[2], 0.0f, 1.0e-6f);
            EXPECT_NEAR (gains[3], c.scale, 1.0e-6f);
            EXPECT_GT (SignalMeasure::rms (out, 0, 10 * 512), 1.0e-5); // head responses pass little of a constant
            EXPECT_GT (SignalMeasure::rms (out, 1, 10 * 512), 1.0e-5);
        }
    }
}

// A gain edit ramps linearly over 20 ms; gravity on the gain pushes it up to
// at most 2.
TEST (AudioEngineLevels, GainEditsRampOverTwentyMilliseconds)
{
    // Twenty milliseconds are 960 samples. Going from gain 1 to 0.5, sample 480 is halfway at 0.75
    // and sample 1000 is past the end at 0.5, both as a share of the full level measured first.
    EngineHarness h;
    auto looper = h.add (h.makeDcLooper (0.02f, 0.0f));
    h.start();
    h.play();
    const float full = h.render (10).getSample (0, 10 * 512 - 1);

    looper.setProperty (TreeKeys::gain, 0.5, nullptr);
    const auto ramp = h.render (3);
    EXPECT_NEAR (ramp.getSample (0, 480) / full, 0.75f, 0.01f);
    EXPECT_NEAR (ramp.getSample (0, 1000) / full, 0.5f, 0.01f);

    // The source has level 0 and so adds no sound of its own to the channel. It stands where the
    // looper stands, so its pull arrives in full and the gain of 1.5 is held at the limit of 2.
    auto source = h.makeDcLooper (0.0f, 0.0f);
    source.setProperty (TreeKeys::gravity, 1.0, nullptr);
    looper.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Attract, nullptr);
    looper.setProperty (TreeKeys::gain, 1.5, nullptr);
    h.add (source);
    const auto pulled = h.render (10);
    EXPECT_NEAR (pulled.getSample (0, 10 * 512 - 1) / full, 2.0f, 0.02f);
}

// Paths have no fixed length: a follower reaches the last point of a long
// path, also when the points were added while playing.
TEST (AudioEnginePaths, AFollowerReachesTheEndOfALongPath)
{
    EngineHarness h;
    auto path = addPath (h, { { 0.0f, 0.2f, 0.3f }, { 0.01f, 0.2f, 0.3f } });
    auto looper = h.makeDcLooper (0.05f, 0.5f, 0.5f, 0.5f);
    looper.setProperty (TreeKeys::linkedPathUUID, uuidOf (path), nullptr);
    looper.setProperty (TreeKeys::pathDirection, (int) PathDirection::Reverse, nullptr);
    h.add (looper);
    h.start();
    // One block with the short Path, so that the engine is already using it when the other points
    // arrive.
    h.render (1);

    // Counts the two points already there, so the loop starts at 2 and its last point, i = 599,
    // lies at x = 1. Up to i = 499 y is 0.2, and the last 100 points have 0.8. A Path cut off
    // after 500 points would put the follower near x = 0.83 and y = 0.2, which both checks would
    // catch.
    constexpr int numPoints = 600;

    for (int i = 2; i < numPoints; ++i)
        PathPoints::append (path, (float) i / (numPoints - 1), i < numPoints - 100 ? 0.2f : 0.8f, 0.3f, nullptr);

    // A reversed path starts at its last point.
    h.engine->startPathFollowing (uuidOf (looper));
    h.render (1);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE (h.engine->getModulatedPosition (uuidOf (looper), x, y, z));
    EXPECT_NEAR (x, 1.0f, 0.01f);
    EXPECT_NEAR (y, 0.8f, 1.0e-4f);
}
