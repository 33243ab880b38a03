/*
 * Measures the engine by building scenes of synthetic objects and calling its device callback
 * directly, block after block. Each benchmark creates a Rig, fills its composition, calls start
 * and then hands the rig to measure. The helpers that build objects, effects and LFOs edit value
 * trees in place, and their audio comes from one noise file shared by the whole process. Fixed
 * random seeds give the same object positions on each run, so results can be compared.
 */
#include "audio/engine/AudioEngine.h"
#include "audio/engine/OfflineAudioDevice.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include "BenchmarkMeasures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// What the whole engine callback costs, per block, as CPU time of the calling
// (audio) thread over the audio time the block holds ("ratio" 0.3 = 30% of
// one core). Each case reports the median block and the 99th percentile
// block, since a glitch comes from the slowest blocks, not the average; and
// beside them what BlockTimes measures: the CPU of every thread that helped
// ("cores") and the time on the clock.
namespace
{
using BenchmarkMeasures::deviceRate;
using BenchmarkMeasures::threadCpuSeconds;
// The static initialiser writes the file on the first call and later calls return the same path,
// so the disk work happens while a scene is being built, ahead of the timed loop.
const juce::File& noiseFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("oskra-benchmark-noise.wav");
        juce::AudioBuffer<float> buffer (2, (int) deviceRate * 4);
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));

        // A juce::FileOutputStream opens an existing file at its end, so a file left by an earlier
        // run has to go first or the new WAV would be appended to it.
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), deviceRate, 2, 24, {}, 0));
        // The writer owns the stream and is destroyed as the lambda returns, which completes the
        // header and closes the file before an object refers to it.
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return f;
    }();
    return file;
}

// Takes three random draws per object, in x, y, z order; changing their number or order moves the
// objects that follow in a seeded scene.
juce::ValueTree makeObject (int type, juce::Random& random)
{
    auto object = createDefaultSpaceObject ("Bench", type);
    object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
    object.setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
    object.setProperty (TreeKeys::posZ, random.nextDouble() * 0.5, nullptr);
    object.setProperty (TreeKeys::audioFile, noiseFile().getFullPathName(), nullptr);
    object.setProperty (TreeKeys::gain, 0.2, nullptr);
    return object;
}

// A juce::ValueTree is a handle to shared data, so the by-value parameter still changes the
// caller's object, and properties set on the returned effect land in the chain.
juce::ValueTree addEffect (juce::ValueTree object, int type)
{
    auto chain = object.getChildWithName (TreeKeys::fxChain);

    if (!chain.isValid())
    {
        chain = juce::ValueTree (TreeKeys::fxChain);
        object.appendChild (chain, nullptr);
    }

    juce::ValueTree effect (TreeKeys::effect);
    // The slot's identifier lets an LFO name this effect as its target, as fillDenseSpace does for
    // the delay.
    effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effect.setProperty (TreeKeys::effectType, type, nullptr);
    chain.appendChild (effect, nullptr);
    return effect;
}

void addLfo (juce::ValueTree object, const juce::String& target, double rate)
{
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, target, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, rate, nullptr);
    lfo.setProperty (TreeKeys::lfoDepth, 0.3, nullptr);
    object.appendChild (lfo, nullptr);
}

// The dense scene: 22 loopers, 21 sequencers and 21 grain clouds at density
// 32, each with a delay and a reverb and two LFOs, all pulling on each other.
void fillDenseSpace (juce::ValueTree space, juce::Random& random)
{
    auto list = space.getChildWithName (TreeKeys::objects);

    for (int i = 0; i < 64; ++i)
    {
        // Indices 0–21 get type 0, 22–42 type 1 and 43–63 type 2.
        const int type = i < 22 ? 0 : (i < 43 ? 1 : 2);
        auto object = makeObject (type, random);
        object.setProperty (TreeKeys::grainDensity, 32, nullptr);
        object.setProperty (TreeKeys::grainSpeed, 50.0, nullptr);
        object.setProperty (TreeKeys::gravity, 0.3, nullptr);
        object.setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
        object.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Repel, nullptr);
        auto delay = addEffect (object, (int) EffectType::Delay);
        delay.setProperty (TreeKeys::gravRecvMix, (int) GravityReceiveMode::Attract, nullptr);
        addEffect (object, (int) EffectType::Reverb);
        addLfo (object, TreeKeys::posY.toString(), 0.3);
        // An effect parameter is addressed as slot identifier, colon, parameter name, while the
        // LFO above names a property of the object itself.
        addLfo (object, delay[TreeKeys::fxSlotUuid].toString() + ":delayTime", 0.7);
        list.appendChild (object, nullptr);
    }
}

// Keeps one engine and what it depends on alive for a single benchmark run. The composition holds
// a pointer to undo and the engine is built from the composition, so the member order matters:
// each is declared after what it needs.
struct Rig
{
    Rig (int blockSize)
        : device (deviceRate, blockSize)
    {
        engine = std::make_unique<AudioEngine> (composition);
    }

    // Stops and destroys the engine while the composition and the device it was started with still
    // exist.
    ~Rig()
    {
        engine->audioDeviceStopped();
        engine.reset();
    }

    // Call this once the scene is filled and before renderOne: the output block has no channels or
    // samples until it is sized here.
    void start()
    {
        engine->setCurrentSpace (composition.getCurrentSpace());
        engine->audioDeviceAboutToStart (&device);
        engine->getTransport().play();
        block.setSize (2, device.getCurrentBufferSizeSamples());
    }

    void renderOne()
    {
        const juce::AudioIODeviceCallbackContext context{};
        engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), 2, block.getNumSamples(), context);
    }

    juce::UndoManager undo;
    Composition composition{ &undo };
    OfflineAudioDevice device;
    std::unique_ptr<AudioEngine> engine;
    juce::AudioBuffer<float> block;
};

// Needs a started rig. The first 20 blocks are rendered without being recorded, so start-up costs
// stay out of the figures; at 48 kHz and 512 samples that is about 213 ms of audio.
void measure (benchmark::State& state, Rig& rig)
{
    for (int i = 0; i < 20; ++i)
        rig.renderOne();

    std::vector<double> ratios;
    const double blockSeconds = rig.block.getNumSamples() / deviceRate;
    BenchmarkMeasures::BlockTimes times (blockSeconds);

    for (auto _ : state)
    {
        const double before = threadCpuSeconds();
        times.time ([&rig] { rig.renderOne(); });
        // A 512-sample block at 48 kHz lasts about 10.67 ms, so 3.2 ms of CPU gives 0.3. The clock
        // is read before push_back runs, which keeps growth of the vector out of the ratio.
        ratios.push_back ((threadCpuSeconds() - before) / blockSeconds);
        benchmark::DoNotOptimize (rig.block.getReadPointer (0));
    }

    std::sort (ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    // With 400 sorted blocks the median is index 200 and this is index 396, leaving three slower
    // blocks above it.
    state.counters["p99_ratio"] = ratios[std::min (ratios.size() - 1, (size_t) ((double) ratios.size() * 0.99))];

    for (const auto& [name, value] : times.counters())
        state.counters[name] = value;
}

// N objects of one kind, plain, in stereo at 48 kHz / 512.
void objectsOfOneKind (benchmark::State& state)
{
    Rig rig (512);
    // The same seed for each case means the 8-object scene has the positions of the first 8
    // objects of the 128-object one, whatever the kind.
    juce::Random random (1);
    auto list = rig.composition.getCurrentSpace().getChildWithName (TreeKeys::objects);

    for (int i = 0; i < state.range (1); ++i)
        list.appendChild (makeObject ((int) state.range (0), random), nullptr);

    rig.start();
    measure (state, rig);
}

// The dense scene at a block size, stereo (0) or binaural (1).
void denseScene (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    juce::Random random (2);
    rig.composition.setOutputMode ((int) state.range (1));
    fillDenseSpace (rig.composition.getCurrentSpace(), random);
    rig.start();
    measure (state, rig);
}

// The dense scene crossfading into another dense scene (both render).
void denseCrossfade (benchmark::State& state)
{
    Rig rig (512);
    juce::Random random (4);
    rig.composition.setOutputMode ((int) state.range (0));
    fillDenseSpace (rig.composition.getCurrentSpace(), random);
    auto other = createDefaultSpace ("Other", juce::Colours::red);
    rig.composition.insertSpace (other, -1);
    // The generator carries on from the first scene, so the second has the same make-up but
    // different positions.
    fillDenseSpace (rig.composition.getSpace (1), random);
    rig.start();
    // Set before the switch so that the fade it starts uses this length. In seconds, 10 outlasts
    // the 420 blocks rendered by measure, about 4.5 s at 48 kHz, so the timing stays inside the
    // fade.
    rig.engine->setCrossfadeTime (10.0f);
    rig.engine->setCurrentSpace (rig.composition.getSpace (1));
    measure (state, rig);
}
} // namespace

// The argument lists follow the order of state.range: kind is 0 and the object count is 1, which
// makes 12 cases. The fixed iteration count gives the percentiles the same number of blocks in
// each case.
BENCHMARK (objectsOfOneKind)
    ->ArgNames ({ "kind", "objects" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 8, 32, 128 } })
    ->Iterations (400)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (denseScene)
    ->ArgNames ({ "block", "binaural" })
    ->ArgsProduct ({ { 64, 512, 1024 }, { 0, 1 } })
    ->Iterations (400)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (denseCrossfade)->ArgNames ({ "binaural" })->Arg (0)->Arg (1)->Iterations (400)->Unit (benchmark::kMicrosecond);
