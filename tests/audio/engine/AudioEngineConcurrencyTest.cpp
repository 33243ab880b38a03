#include "support/EngineHarness.h"
#include "support/FakePluginFormat.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Runs the device callback on a thread of its own, as a sound card would,
// until stopped. Counts the blocks it rendered.
class AudioThread
{
public:
    AudioThread (EngineHarness& harness, int pauseMicroseconds)
        : h (harness)
        , pause (pauseMicroseconds)
        , thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{ 0 };
    std::atomic<bool> sawNonFinite{ false };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, h.blockSize);
        const juce::AudioIODeviceCallbackContext context{};

        while (running)
        {
            h.engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, h.blockSize, context);

            if (!SignalMeasure::allFinite (block))
                sawNonFinite = true;

            ++blocks;

            if (pause > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (pause));
        }
    }

    EngineHarness& h;
    const int pause;
    std::atomic<bool> running{ true };
    std::thread thread;
};

juce::ValueTree makeBusyObject (EngineHarness& h, juce::Random& random, const juce::String& pathUuid)
{
    const int type = random.nextInt (3);
    auto object = EngineHarness::makeObject (type, random.nextFloat(), random.nextFloat(), random.nextFloat());
    object.setProperty (TreeKeys::audioFile, h.dcFile (0.05f, 0.5).getFullPathName(), nullptr);
    object.setProperty (TreeKeys::gravity, 0.5, nullptr);
    object.setProperty (TreeKeys::gravRecvPosY, (int) GravityReceiveMode::Attract, nullptr);
    object.setProperty (TreeKeys::linkedPathUUID, pathUuid, nullptr);
    object.setProperty (TreeKeys::pathFollowing, true, nullptr);
    object.setProperty (TreeKeys::pathLooping, true, nullptr);
    auto delay = EngineHarness::addEffect (object, (int) EffectType::Delay);
    delay.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Attract, nullptr);
    EngineHarness::addLfo (object, TreeKeys::posX.toString(), 2.0f, 0.3f);
    EngineHarness::addLfo (object, delay[TreeKeys::fxSlotUuid].toString() + ":feedback", 1.0f, 0.5f);
    return object;
}

juce::ValueTree addPathTo (EngineHarness& h, juce::ValueTree target)
{
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f), target);
    PathPoints::append (path, 0.1, 0.1, 0.1, nullptr);
    PathPoints::append (path, 0.9, 0.5, 0.9, nullptr);
    return path;
}
} // namespace

// The message thread edits the document in every way a user can while the
// audio thread renders: objects and effects come and go, positions are
// dragged, Spaces switch, parameters and LFOs change. Nothing may crash,
// race (under the thread sanitizer) or produce a non-number.
TEST (AudioEngineConcurrency, EditingTheDocumentWhileTheAudioThreadRenders)
{
    EngineHarness h;
    juce::Random random (42);
    auto second = h.addSpace();
    juce::ValueTree paths[] = { addPathTo (h, h.space()), addPathTo (h, second) };

    for (int i = 0; i < 6; ++i)
    {
        h.add (makeBusyObject (h, random, uuidOf (paths[0])));
        h.add (makeBusyObject (h, random, uuidOf (paths[1])), second);
    }

    EngineHarness::addEffect (h.space(), (int) EffectType::Reverb);
    h.engine->setCrossfadeTime (0.05f);
    h.start();
    h.play();

    AudioThread audio (h, 200);
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    int current = 0;

    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        auto spaceNode = h.composition.getSpace (current);
        auto list = spaceNode.getChildWithName (TreeKeys::objects);
        auto object = list.getChild (1 + random.nextInt (juce::jmax (1, list.getNumChildren() - 1)));

        switch (step % 15)
        {
            case 0:
                object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
                break;
            case 1:
                object.setProperty (TreeKeys::gain, random.nextDouble() * 1.5, nullptr);
                object.setProperty (TreeKeys::grainSize, 10.0 + random.nextDouble() * 200.0, nullptr);
                object.setProperty (TreeKeys::playbackRate, random.nextDouble() * 2.0, nullptr);
                break;
            case 2:
                if (auto lfo = object.getChildWithName (TreeKeys::lfo); lfo.isValid())
                    lfo.setProperty (TreeKeys::lfoRate, random.nextDouble() * 10.0, nullptr);
                break;
            case 3:
                if (auto effect = object.getChildWithName (TreeKeys::fxChain).getChild (0); effect.isValid())
                    effect.setProperty (TreeKeys::mix, random.nextDouble(), nullptr);
                break;
            case 4:
                paths[current].getChild (0).setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
                break;
            case 5:
                if (list.getNumChildren() < 12)
                    list.appendChild (makeBusyObject (h, random, uuidOf (paths[current])), nullptr);
                break;
            case 6:
                if (list.getNumChildren() > 4)
                    list.removeChild (object, nullptr);
                break;
            case 7:
                EngineHarness::addEffect (object, (int) EffectType::Chorus);
                break;
            case 8:
                if (auto chain = object.getChildWithName (TreeKeys::fxChain); chain.getNumChildren() > 1)
                    chain.removeChild (chain.getNumChildren() - 1, nullptr);
                break;
            case 9:
                if (auto chain = object.getChildWithName (TreeKeys::fxChain); chain.getNumChildren() > 1)
                    chain.moveChild (0, chain.getNumChildren() - 1, nullptr);
                break;
            case 10:
                if (step % 48 == 10)
                {
                    current = 1 - current;
                    h.composition.setCurrentSpaceIndex (current);
                    h.engine->setCurrentSpace (h.composition.getSpace (current));
                }
                else if (step % 48 == 22)
                {
                    h.composition.setOutputMode (1 - h.composition.getOutputMode());
                }
                break;
            case 11:
                h.engine->startPathFollowing (uuidOf (object));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                break;
            case 12:
                object.setProperty (TreeKeys::audioFile, h.dcFile (random.nextBool() ? 0.05f : 0.02f, 0.5).getFullPathName(),
                                    nullptr);
                break;
            case 13:
                object.setProperty (TreeKeys::stepPattern, random.nextBool() ? "1010" : "11100111", nullptr);
                object.setProperty (TreeKeys::numSteps, 4 + random.nextInt (12), nullptr);
                break;
            case 14:
                if (auto lfo = object.getChildWithName (TreeKeys::lfo); lfo.isValid() && random.nextBool())
                    object.removeChild (lfo, nullptr);
                else
                    EngineHarness::addLfo (object, TreeKeys::grainPitch.toString(), 3.0f, 0.5f);
                break;
            default:
                break;
        }
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_FALSE (audio.sawNonFinite.load());
}

// Parameter edits at 60 edits per second of audio never take the audio
// thread's lock, so not one block of a minute of audio falls silent.
TEST (AudioEngineConcurrency, ParameterEditsNeverSilenceABlock)
{
    EngineHarness h;
    juce::Random random (7);
    auto path = addPathTo (h, h.space());
    std::vector<juce::ValueTree> objects;

    for (int i = 0; i < 4; ++i)
        objects.push_back (h.add (makeBusyObject (h, random, uuidOf (path))));

    h.start();
    h.play();

    constexpr int minuteOfBlocks = 48000 * 60 / 512;
    const int missedBefore = h.engine->getMissedBlockCount();
    AudioThread audio (h, 300);
    int edits = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (audio.blocks.load() < minuteOfBlocks && juce::Time::getMillisecondCounter() < deadline)
    {
        // 60 edits per second of audio: one every 800 samples.
        if (edits * 800 > audio.blocks.load() * 512)
        {
            std::this_thread::yield();
            continue;
        }

        auto& object = objects[(size_t) (edits % (int) objects.size())];

        switch (edits % 6)
        {
            case 0:
                object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
                break;
            case 1:
                object.setProperty (TreeKeys::gain, random.nextDouble(), nullptr);
                break;
            case 2:
                object.getChildWithName (TreeKeys::fxChain)
                    .getChild (0)
                    .setProperty (TreeKeys::mix, random.nextDouble(), nullptr);
                break;
            case 3:
                object.getChildWithName (TreeKeys::lfo).setProperty (TreeKeys::lfoDepth, random.nextDouble(), nullptr);
                break;
            case 4:
                object.setProperty (TreeKeys::grainPosition, random.nextDouble(), nullptr);
                object.setProperty (TreeKeys::seqTempo, 60.0 + random.nextDouble() * 100.0, nullptr);
                object.setProperty (TreeKeys::loopStart, random.nextDouble() * 0.5, nullptr);
                break;
            case 5:
                path.getChild (1).setProperty (TreeKeys::posZ, random.nextDouble(), nullptr);
                break;
            default:
                break;
        }

        ++edits;
    }

    audio.stop();
    const int rendered = audio.blocks.load();
    const int missed = h.engine->getMissedBlockCount() - missedBefore;
    RecordProperty ("blocksRendered", rendered);
    RecordProperty ("edits", edits);
    RecordProperty ("missedBlocks", missed);
    std::cout << "rendered " << rendered << " blocks with " << edits << " edits, missed " << missed << std::endl;
    EXPECT_GT (edits, 100);
    EXPECT_EQ (missed, 0);
}

// Saving asks every plug-in for its state while the audio thread plays on:
// plug-ins that take their time to write it silence no block.
TEST (AudioEngineConcurrency, CapturingPluginStatesSilencesNoBlock)
{
    EngineHarness h;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new FakePluginFormat());
    juce::KnownPluginList known;
    known.addType (FakePluginFormat::description());
    h.engine->setPluginSources (&formats, &known);

    const auto addPlugin = [] (juce::ValueTree owner)
    {
        auto effect = EngineHarness::makeEffect ((int) EffectType::Plugin);
        effect.setProperty (TreeKeys::pluginId, FakePluginFormat::description().createIdentifierString(), nullptr);
        auto chain = owner.getChildWithName (TreeKeys::fxChain);

        if (!chain.isValid())
        {
            chain = juce::ValueTree (TreeKeys::fxChain);
            owner.appendChild (chain, nullptr);
        }

        chain.appendChild (effect, nullptr);
        return effect;
    };

    auto looper = h.add (h.makeDcLooper (0.05f, 0.5f));
    const auto onObject = addPlugin (looper);
    const auto onSpace = addPlugin (h.space());
    h.start();
    h.play();

    const int missedBefore = h.engine->getMissedBlockCount();
    FakePluginFormat::stateWriteMilliseconds = 25;

    {
        AudioThread audio (h, 200);

        while (audio.blocks.load() < 10)
            std::this_thread::yield();

        for (int i = 0; i < 6; ++i)
            h.engine->captureAudioPluginStates();

        audio.stop();
        EXPECT_FALSE (audio.sawNonFinite.load());
    }

    FakePluginFormat::stateWriteMilliseconds = 0;
    EXPECT_EQ (h.engine->getMissedBlockCount(), missedBefore);
    EXPECT_TRUE (onObject[TreeKeys::pluginState].toString().isNotEmpty());
    EXPECT_TRUE (onSpace[TreeKeys::pluginState].toString().isNotEmpty());

    h.engine->audioDeviceStopped();
    h.engine.reset();
}
