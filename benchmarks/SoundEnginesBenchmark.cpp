/*
 * Times two sound engines, a decoder and four effects, one 512-sample block per iteration. The
 * processor benchmarks set up their subject and hand it to runProcessor, which warms it up and
 * then times it; the decoder has its own loop. Both paths end in reportCost, which turns time per
 * block into cost per second of audio.
 */
#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DelayEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/ReverbEffect.h"
#include "audio/processors/BinauralDecoder.h"
#include "audio/processors/GranularProcessor.h"
#include "audio/processors/StepSequencerProcessor.h"

#include "BenchmarkMeasures.h"

#include <benchmark/benchmark.h>

// Cost of one sound object's engines and effects, as CPU time per second of
// audio rendered ("cpu_per_audio_second": 0.01 is 1% of one core).

namespace
{
using BenchmarkMeasures::deviceRate;
constexpr int blockSize = 512;
// The fixed seed gives the same samples on every run, so results compare like with like. With
// amplitude 0.5, a draw of 0.75 becomes 0.25.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude = 1.0f)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

void reportCost (benchmark::State& state, double sampleRate)
{
    // The flags divide CPU time by the audio rendered in all iterations. A block at 48000 Hz lasts
    // 10.67 ms, so 0.1067 ms of work on it reads as 0.01.
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runProcessor (benchmark::State& state, juce::AudioProcessor& processor, bool feedInput)
{
    const auto input = noise (2, blockSize, 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Reach a steady state (grains, voices and tails running) before timing.
    for (int block = 0; block < 400; ++block)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        // Processing is in place, so an effect without a refill would work on its own last output.
        // The copy is part of the time measured.
        if (feedInput)
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input, c, 0, blockSize);
        processor.processBlock (buffer, midi);
        // Keeps the compiler from dropping the rendering as unused work.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportCost (state, deviceRate);
}

void stepSequencer (benchmark::State& state)
{
    StepSequencerProcessor sequencer (nullptr);
    sequencer.setSample (noise (2, 5 * 48000), 44100.0);
    // With argument 0 the sequencer keeps its own default tempo, pattern and decay.
    if (state.range (0) != 0)
    {
        // Every step on, short steps, long decays: all eight voices sound.
        sequencer.setTempo (999.0);
        sequencer.setPattern (std::vector<bool> (8, true));
        sequencer.setDecay (2.0);
    }
    sequencer.prepareToPlay (deviceRate, blockSize);
    // Started before runProcessor, so that the warm-up blocks already play.
    sequencer.start();
    runProcessor (state, sequencer, false);
}

void grainCloud (benchmark::State& state)
{
    GranularProcessor cloud (nullptr);
    cloud.setSource (noise (1, 10 * 48000), 44100.0);
    cloud.setDensity ((int) state.range (0));
    cloud.setSpeed (100.0f);
    cloud.setGrainSize ((float) state.range (1));
    cloud.prepareToPlay (deviceRate, blockSize);
    cloud.start();
    runProcessor (state, cloud, false);
}

void binauralDecoder (benchmark::State& state)
{
    // The decoder and reportCost must get the same rate: 512 samples last 11.6 ms at 44100 Hz but
    // 5.3 ms at 96000 Hz.
    const double rate = (double) state.range (0);
    BinauralDecoder decoder;
    decoder.prepare (rate);
    const auto ambisonic = noise (4, blockSize, 0.5f);
    juce::AudioBuffer<float> mix (2, blockSize);
    mix.clear();

    for (auto _ : state)
    {
        decoder.process (ambisonic, mix, blockSize);
        benchmark::DoNotOptimize (mix.getReadPointer (0));
    }
    reportCost (state, rate);
}

// Effect must be a default-constructible juce::AudioProcessor.
template <typename Effect>
void builtInEffect (benchmark::State& state)
{
    Effect effect;
    effect.prepareToPlay (deviceRate, blockSize);
    runProcessor (state, effect, true);
}
} // namespace

BENCHMARK (stepSequencer)->ArgName ("allVoices")->Arg (0)->Arg (1);
// Density at 100 grains a second of 100 ms (at most about 10 overlap), then a
// cloud of 500 ms grains where 50 overlap.
BENCHMARK (grainCloud)
    ->ArgNames ({ "density", "sizeMs" })
    ->Args ({ 8, 100 })
    ->Args ({ 32, 100 })
    ->Args ({ 64, 100 })
    ->Args ({ 64, 500 });
BENCHMARK (binauralDecoder)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK_TEMPLATE (builtInEffect, DelayEffect);
BENCHMARK_TEMPLATE (builtInEffect, ReverbEffect);
BENCHMARK_TEMPLATE (builtInEffect, ChorusEffect);
BENCHMARK_TEMPLATE (builtInEffect, DistortionEffect);
