/*
 * Runs the engine's device callback on a separate thread while the test thread, acting as the
 * message thread, edits the document, presses the transport or saves plug-in states. Each test
 * fills a harness and starts the engine before it creates an AudioThread, then stops that thread
 * before reading the results. The two threads share a block counter, which also paces some of the
 * edits, and a flag for non-finite output. Silenced blocks are counted by the engine itself, so
 * every test but the first compares its missed-block count before and after.
 */
#include "support/EngineHarness.h"
#include "support/FakePluginFormat.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace
{
constexpr int audioThreadPriority = 10;

// Whether this process may run threads at a real-time priority.
bool mayUseRealTimePriority()
{
    bool allowed = false;
    // The attempt is made on a throwaway thread, so the caller keeps its own scheduling policy
    // whatever the outcome. Joining before the return makes the write to the plain bool visible
    // here.
    std::thread probe (
        [&]
        {
            sched_param param{};
            param.sched_priority = audioThreadPriority;
            allowed = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        });
    probe.join();
    return allowed;
}

// Runs the device callback on a thread of its own, as a sound card would,
// until stopped, at a real-time priority when asked, as a sound server's
// thread runs. Counts the blocks it rendered.
class AudioThread
{
public:
    // The thread starts inside the initialiser list, so rendering may begin before the constructor
    // returns. The harness must be ready by then and must outlive this object.
    AudioThread (EngineHarness& harness, int pauseMicroseconds, bool realTime = false)
        : h (harness)
        , pause (pauseMicroseconds)
        , realTimePriority (realTime)
        , thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    // Lets the block in progress finish, then joins. The joinable test allows a second call, which
    // happens whenever a test stops the thread by hand and the destructor stops it again.
    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    // Raised after a block has been rendered and checked, so a count of n means n blocks whose
    // samples have been examined.
    std::atomic<int> blocks{ 0 };
    std::atomic<bool> sawNonFinite{ false };

private:
    void run()
    {
        if (realTimePriority)
        {
            sched_param param{};
            param.sched_priority = audioThreadPriority;
            // The result is not looked at here: the test that asks for this priority calls
            // mayUseRealTimePriority() first and skips itself when it is refused.
            pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
        }

        juce::AudioBuffer<float> block (2, h.blockSize);
        const juce::AudioIODeviceCallbackContext context{};

        while (running)
        {
            h.engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, h.blockSize, context);

            if (!SignalMeasure::allFinite (block))
                sawNonFinite = true;

            ++blocks;

            // The pause comes on top of the time the block took, so blocks are not tied to the
            // sample rate: 512 samples at 48 kHz last about 10.7 ms, while the pause may be only
            // 200 microseconds.
            if (pause > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (pause));
        }
    }

    EngineHarness& h;
    const int pause;
    const bool realTimePriority;
    std::atomic<bool> running{ true };
    // Declared last because members are initialised in order of declaration: run() uses the fields
    // above and the counters, so they must exist before the thread starts.
    std::thread thread;
};

// Builds an object that keeps many parts of the engine working at once: an audio file, gravity,
// path following, a delay and two LFOs. It is returned unattached, so the document receives it
// complete when the caller adds it.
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
    // An effect parameter is addressed as the effect's slot id, a colon and the parameter name, so
    // the delay has to exist before this target can be written.
    EngineHarness::addLfo (object, delay[TreeKeys::fxSlotUuid].toString() + ":feedback", 1.0f, 0.5f);
    return object;
}

// Two points give followers a stretch to travel, from (0.1, 0.1, 0.1) to (0.9, 0.5, 0.9). Callers
// add the path before the objects that follow it, because those store its id.
juce::ValueTree addPathTo (EngineHarness& h, juce::ValueTree target)
{
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f), target);
    PathPoints::append (path, 0.1, 0.1, 0.1, nullptr);
    PathPoints::append (path, 0.9, 0.5, 0.9, nullptr);
    return path;
}
// Four busy objects in the current Space, following the Path.
std::vector<juce::ValueTree> addBusyObjects (EngineHarness& h, juce::Random& random, const juce::ValueTree& path)
{
    std::vector<juce::ValueTree> objects;

    for (int i = 0; i < 4; ++i)
        objects.push_back (h.add (makeBusyObject (h, random, uuidOf (path))));

    return objects;
}
} // namespace

// The message thread edits the document in every way a user can while the
// audio thread renders: objects and effects come and go, positions are
// dragged, Spaces switch, parameters and LFOs change. Nothing may crash,
// race (under the thread sanitizer) or produce a non-number.
TEST (AudioEngineConcurrency, EditingTheDocumentWhileTheAudioThreadRenders)
{
    EngineHarness h;
    // A fixed seed repeats the same sequence of choices. How they interleave with the audio
    // thread, and how many steps fit into the three seconds, still varies.
    juce::Random random (42);
    auto second = h.addSpace();
    // The path enters each Space ahead of the other objects, which puts it at index 0 of the list;
    // the choice of object below relies on this.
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
        // Picks from index 1 up, so the path is never chosen: with 7 children, 1 + nextInt (6)
        // gives 1 to 6. jmax keeps the bound passed to nextInt at 1 or more.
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
                // Together with the next case this holds the list between 4 and 12 children, path
                // included, from its initial 7: adding needs fewer than 12, removing more than 4.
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
                // Takes the last effect but leaves at least one, so the mix edit in case 3 still
                // finds an effect at index 0.
                if (auto chain = object.getChildWithName (TreeKeys::fxChain); chain.getNumChildren() > 1)
                    chain.removeChild (chain.getNumChildren() - 1, nullptr);
                break;
            case 9:
                if (auto chain = object.getChildWithName (TreeKeys::fxChain); chain.getNumChildren() > 1)
                    chain.moveChild (0, chain.getNumChildren() - 1, nullptr);
                break;
            case 10:
                // step % 15 is already 10 here, so each condition holds once in 240 steps: steps
                // 10, 250 and so on switch the Space, steps 70, 310 and so on change the output
                // mode. On other visits the case does nothing.
                if (step % 48 == 10)
                {
                    // The index, the composition and the engine move together, since the next step
                    // takes its object list and its path by this index.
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
                // Runs the message loop for 1 ms, so messages posted to this thread can be
                // delivered. No other case pumps it.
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
                // With no LFO present this adds one. Otherwise a coin toss decides between
                // removing the first and adding another, so an object may come to hold none or
                // several.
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
    // Finite output proves little if the audio thread hardly ran, so a minimum number of blocks is
    // required too.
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
    auto objects = addBusyObjects (h, random, path);

    h.start();
    h.play();

    // This is exactly 5625 blocks. At 300 microseconds each, the pauses alone take about 1.7 s of
    // the 10 s allowed below.
    constexpr int minuteOfBlocks = 48000 * 60 / 512;
    // Read once the engine is playing but before the audio thread exists, so blocks missed during
    // the setup do not count.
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

        // With 4 objects and 6 kinds of edit the pairs repeat after 12 edits; kind 0, for example,
        // reaches objects 0 and 2.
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
    // The deadline may end the run before the full minute, so this asks only for enough edits to
    // make the missed count meaningful.
    EXPECT_GT (edits, 100);
    EXPECT_EQ (missed, 0);
}

// Play, record and stop reach every object of the Space. The audio thread
// takes each up itself before its next block, so the message thread never
// holds the engine for the time that takes: in a big Space, pressing them
// again and again silences no block.
TEST (AudioEngineConcurrency, PlayAndStopInABigSpaceSilenceNoBlock)
{
    EngineHarness h;

    for (int i = 0; i < 300; ++i)
    {
        auto looper = EngineHarness::makeObject ((int) ObjectType::WaveLooper, (float) (i % 10) / 10.0f, 0.5f, 0.5f);
        looper.setProperty (TreeKeys::audioFile, h.dcFile (0.001f, 0.5).getFullPathName(), nullptr);
        h.add (looper);
    }

    h.start();
    const int missedBefore = h.engine->getMissedBlockCount();
    int presses = 0;

    {
        AudioThread audio (h, 50);
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        // The loop goes on while either count is short, so both 400 blocks and 200 presses are
        // reached unless the deadline comes first. The presses are not paced: they follow one
        // another as fast as the calls return.
        while ((audio.blocks.load() < 400 || presses < 200) && juce::Time::getMillisecondCounter() < deadline)
        {
            switch (presses++ % 3)
            {
                case 0:
                    h.play();
                    break;
                case 1:
                    h.engine->getTransport().toggleRecord();
                    break;
                default:
                    h.engine->getTransport().stop();
                    break;
            }
        }

        audio.stop();
    }

    const int missed = h.engine->getMissedBlockCount() - missedBefore;
    RecordProperty ("presses", presses);
    RecordProperty ("missedBlocks", missed);
    EXPECT_GE (presses, 200);
    EXPECT_EQ (missed, 0) << "after " << presses << " presses";
}

// Keeps the calling thread, and every thread it starts, on one of the CPUs
// it may use, until it goes.
class OneCpu
{
public:
    // Remembers the caller's CPU mask, then narrows it to one CPU. Pid 0 means the calling thread,
    // and threads created later inherit its mask, so this object must exist before the threads
    // that are to share the CPU.
    OneCpu()
    {
        sched_getaffinity (0, sizeof (before), &before);
        cpu_set_t one;
        CPU_ZERO (&one);

        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        {
            // CPU 0 need not be in the mask, so the first one that is gets chosen.
            if (CPU_ISSET (cpu, &before))
            {
                CPU_SET (cpu, &one);
                break;
            }
        }

        sched_setaffinity (0, sizeof (one), &one);
    }

    // Restores the calling thread only; a thread still running would keep the single CPU it
    // inherited.
    ~OneCpu() { sched_setaffinity (0, sizeof (before), &before); }

private:
    cpu_set_t before{};
};

// Programs that keep a CPU busy at an ordinary priority, as other work on a
// loaded machine does.
class BusyPrograms
{
public:
    // The threads start in the body, after running and spins are initialised. They capture only
    // this, so the vector may move its thread objects as it grows.
    explicit BusyPrograms (int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back (
                [this]
                {
                    // Relaxed order is enough, since neither the flag nor the counter guards other
                    // data.
                    while (running.load (std::memory_order_relaxed))
                        spins.fetch_add (1, std::memory_order_relaxed);
                });
    }

    ~BusyPrograms()
    {
        running = false;

        // Destroying a std::thread that is still joinable ends the program, so each one is joined
        // before the vector goes.
        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> running{ true };
    std::atomic<uint64_t> spins{ 0 };
    std::vector<std::thread> threads;
};

// On one CPU shared with two busy programs, the edits that change what the
// audio thread walks (routing for an LFO's new target, a step list, an
// object coming and going) are preempted halfway again and again. The audio
// thread, at its real-time priority, still renders every block: a thread
// holding the engine's lock is not left waiting for the busy programs while
// a block falls due.
TEST (AudioEngineConcurrency, StructureEditsOnABusyCpuSilenceNoBlock)
{
    // The test depends on the audio thread preempting everything of ordinary priority. Where that
    // is not permitted it is skipped, not failed.
    if (!mayUseRealTimePriority())
        GTEST_SKIP() << "this process may not use real-time priorities, as a sound server's thread does";

    // Declared first so that the busy programs and the audio thread inherit the one CPU, and
    // destroyed last so that the old mask returns after they have gone.
    const OneCpu oneCpu;
    EngineHarness h;
    juce::Random random (11);
    auto objects = addBusyObjects (h, random, addPathTo (h, h.space()));

    auto sequencer = h.add (EngineHarness::makeObject ((int) ObjectType::StepSequencer, 0.3f, 0.3f, 0.3f));

    h.start();
    h.play();

    const int missedBefore = h.engine->getMissedBlockCount();
    int edits = 0;

    {
        const BusyPrograms busy (2);
        AudioThread audio (h, 500, true);
        // Enough of both, however slowly a sanitizer lets them run.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while ((audio.blocks.load() < 1000 || edits < 300) && juce::Time::getMillisecondCounter() < deadline)
        {
            auto& object = objects[(size_t) (edits % (int) objects.size())];

            switch (edits % 4)
            {
                case 0:
                    // edits % 4 is 0 here and there are 4 objects, so this is always objects[0].
                    // Its first LFO was made for posX: edit 0 turns it to posY, edit 4 back to
                    // posX. Each edit is thus a real change, which matters because a ValueTree
                    // reports nothing when a property is set to the value it already has.
                    object.getChildWithName (TreeKeys::lfo)
                        .setProperty (TreeKeys::lfoTarget,
                                      (edits / 4) % 2 == 0 ? TreeKeys::posY.toString() : TreeKeys::posX.toString(), nullptr);
                    break;
                case 1:
                    // edits is 1, 5, 9, 13 here, giving 5, 9, 13 and then 5 steps again, so the
                    // count differs from the previous one each time.
                    sequencer.setProperty (TreeKeys::numSteps, 4 + edits % 12, nullptr);
                    break;
                case 2:
                    h.add (EngineHarness::makeObject ((int) ObjectType::Granular, 0.7f, 0.2f, 0.5f));
                    break;
                case 3:
                {
                    auto list = h.space().getChildWithName (TreeKeys::objects);
                    // Takes away the object the previous edit appended, so the list returns to its
                    // size and the busy objects and the sequencer stay.
                    list.removeChild (list.getNumChildren() - 1, nullptr);
                    break;
                }
                default:
                    break;
            }

            ++edits;
        }

        audio.stop();
        RecordProperty ("blocksRendered", audio.blocks.load());
    }

    const int missed = h.engine->getMissedBlockCount() - missedBefore;
    RecordProperty ("edits", edits);
    RecordProperty ("missedBlocks", missed);
    EXPECT_GT (edits, 100);
    EXPECT_EQ (missed, 0) << "after " << edits << " edits";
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

    // The owner is passed by value, but a ValueTree is a handle to a shared node, so what is
    // appended here lands in the caller's tree.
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
    // With two plug-ins at 25 ms each, six captures spend about 300 ms writing state, while the
    // audio thread pauses only 200 microseconds between blocks.
    FakePluginFormat::stateWriteMilliseconds = 25;

    {
        AudioThread audio (h, 200);

        // Waits until rendering is under way, so the captures really overlap with it.
        while (audio.blocks.load() < 10)
            std::this_thread::yield();

        for (int i = 0; i < 6; ++i)
            h.engine->captureAudioPluginStates();

        audio.stop();
        EXPECT_FALSE (audio.sawNonFinite.load());
    }

    // This setting is static and would otherwise carry over into later tests in the same process.
    FakePluginFormat::stateWriteMilliseconds = 0;
    EXPECT_EQ (h.engine->getMissedBlockCount(), missedBefore);
    EXPECT_TRUE (onObject[TreeKeys::pluginState].toString().isNotEmpty());
    EXPECT_TRUE (onSpace[TreeKeys::pluginState].toString().isNotEmpty());

    // The engine was given pointers to formats and known, which were declared after h and so are
    // destroyed before it. Stopping and deleting the engine here ends its use of them in time.
    h.engine->audioDeviceStopped();
    h.engine.reset();
}
