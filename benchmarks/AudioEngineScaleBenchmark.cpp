#include "audio/engine/AudioEngine.h"
#include "audio/engine/OfflineAudioDevice.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include "BenchmarkMeasures.h"
#include "MixedSpace.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

// How the engine scales with the number of objects: Spaces of 100, 1,000 and
// 5,000 objects of mixed kinds (loopers, sequencers, grain clouds, a few
// Paths with followers), each sounding object with an effects chain, one in
// fifty with gravity (each with a distortion, the costliest effect per
// sample); and the mix of a big session (MixedSpace), playing and stopped.
// Reported per case, each block timed on its own as a share of the audio
// time it holds (BlockTimes):
// - cores: CPU time of the whole process (0.3 = 30% of one core, 2.0 = two
//   cores); audio_thread: of the calling thread alone;
// - wall, wall_p99, wall_worst: time on the clock, the mean, the 99th
//   percentile and the slowest block; above 1 a device misses its deadline;
// - us_per_object: CPU microseconds per object per second of audio, which
//   should stay about flat as the Space grows;
// - load_s: seconds to build the Space;
// - resident_MB and MB_per_1k: resident memory after loading, in all and
//   added per 1,000 objects.
namespace
{
using BenchmarkMeasures::BlockTimes;
using BenchmarkMeasures::deviceRate;
using BenchmarkMeasures::residentMegabytes;
constexpr int scaleBlockSize = 512;

// A few files of different lengths, so objects share some and not others.
juce::File soundFile (int index)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("oskra-scale-benchmark-" + juce::String (index) + ".wav");

    if (!file.existsAsFile())
    {
        const int length = (int) deviceRate * (1 + index);
        juce::AudioBuffer<float> buffer (2, length);
        juce::Random random (index + 7);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), deviceRate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    }

    return file;
}

void fillScaleSpace (juce::ValueTree space, int numObjects)
{
    auto list = space.getChildWithName (TreeKeys::objects);
    juce::Random random (11);
    juce::String pathUuid;

    for (int i = 0; i < numObjects; ++i)
    {
        // One in a hundred is a Path; the next few objects follow it.
        if (i % 100 == 0)
        {
            auto path = createDefaultSpaceObject ("Path", (int) ObjectType::Path);
            pathUuid = path[TreeKeys::uuid].toString();

            for (int p = 0; p < 8; ++p)
            {
                juce::ValueTree point (TreeKeys::pathPoint);
                point.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
                point.setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
                point.setProperty (TreeKeys::posZ, random.nextDouble(), nullptr);
                point.setProperty (TreeKeys::pathPointIndex, p, nullptr);
                path.appendChild (point, nullptr);
            }

            list.appendChild (path, nullptr);
            continue;
        }

        const int type = i % 3;
        auto object = createDefaultSpaceObject ("Scale", type);
        object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
        object.setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
        object.setProperty (TreeKeys::posZ, random.nextDouble() * 0.5, nullptr);
        object.setProperty (TreeKeys::audioFile, soundFile (i % 4).getFullPathName(), nullptr);
        object.setProperty (TreeKeys::gain, 0.01, nullptr);
        object.setProperty (TreeKeys::grainDensity, 4, nullptr);
        object.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Attract, nullptr);

        if (i % 50 == 1)
            object.setProperty (TreeKeys::gravity, 0.3, nullptr);

        if (i % 100 < 4)
        {
            object.setProperty (TreeKeys::linkedPathUUID, pathUuid, nullptr);
            object.setProperty (TreeKeys::pathFollowing, true, nullptr);
            object.setProperty (TreeKeys::pathLooping, true, nullptr);
        }

        juce::ValueTree chain (TreeKeys::fxChain);
        juce::ValueTree effect (TreeKeys::effect);
        effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
        effect.setProperty (TreeKeys::effectType, (int) EffectType::Distortion, nullptr);
        chain.appendChild (effect, nullptr);
        object.appendChild (chain, nullptr);
        list.appendChild (object, nullptr);
    }
}

// Loads the Space into a new engine on an offline device, renders a few
// blocks to settle, then times the state's blocks.
void renderAtScale (benchmark::State& state, Composition& composition, int numObjects, bool playing)
{
    const double residentBefore = residentMegabytes();
    OfflineAudioDevice device (deviceRate, scaleBlockSize);
    auto engine = std::make_unique<AudioEngine> (composition);

    const auto loadStart = juce::Time::getMillisecondCounterHiRes();
    engine->setCurrentSpace (composition.getCurrentSpace());
    engine->audioDeviceAboutToStart (&device);
    const double loadSeconds = (juce::Time::getMillisecondCounterHiRes() - loadStart) / 1000.0;
    const double residentAfter = residentMegabytes();

    if (playing)
        engine->getTransport().play();

    juce::AudioBuffer<float> block (2, scaleBlockSize);
    const juce::AudioIODeviceCallbackContext context{};
    const auto renderOne = [&]
    { engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, scaleBlockSize, context); };

    for (int i = 0; i < 5; ++i)
        renderOne();

    BlockTimes times (scaleBlockSize / deviceRate);

    for (auto _ : state)
    {
        times.time (renderOne);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    for (const auto& [name, value] : times.counters())
        state.counters[name] = value;

    state.counters["us_per_object"] = times.meanCores() * 1.0e6 / numObjects;
    state.counters["load_s"] = loadSeconds;
    state.counters["resident_MB"] = residentAfter;
    state.counters["MB_per_1k"] = (residentAfter - residentBefore) * 1000.0 / numObjects;

    engine->audioDeviceStopped();
    engine.reset();
}

void objectsAtScale (benchmark::State& state)
{
    const int numObjects = (int) state.range (0);
    juce::UndoManager undo;
    Composition composition{ &undo };
    fillScaleSpace (composition.getCurrentSpace(), numObjects);
    renderAtScale (state, composition, numObjects, true);
}

// The mix of a big session (MixedSpace), playing (1) or with the transport
// stopped (0), when only paths, oscillators and gravity move.
void mixedSpace (benchmark::State& state)
{
    const int numObjects = (int) state.range (0);
    juce::UndoManager undo;
    Composition composition{ &undo };
    MixedSpace::fill (composition.getCurrentSpace(), numObjects);
    renderAtScale (state, composition, numObjects, state.range (1) != 0);
}
} // namespace

BENCHMARK (objectsAtScale)->ArgName ("objects")->Arg (100)->Iterations (400)->Unit (benchmark::kMillisecond);
BENCHMARK (objectsAtScale)->ArgName ("objects")->Arg (1000)->Iterations (100)->Unit (benchmark::kMillisecond);
BENCHMARK (objectsAtScale)->ArgName ("objects")->Arg (5000)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (mixedSpace)
    ->ArgNames ({ "objects", "playing" })
    ->Args ({ 1000, 1 })
    ->Args ({ 5000, 1 })
    ->Args ({ 1000, 0 })
    ->Args ({ 5000, 0 })
    ->Iterations (200)
    ->Unit (benchmark::kMillisecond);
