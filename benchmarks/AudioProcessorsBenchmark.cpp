#include "audio/effects/DelayEffect.h"
#include "audio/processors/MasterProcessor.h"
#include "audio/processors/SpatialProcessor.h"
#include "audio/processors/WaveLooperProcessor.h"

#include "BenchmarkMeasures.h"

#include <benchmark/benchmark.h>

// Cost of one object's sound engine, spatialiser and delay, and of the master bus, at a
// typical device setting. "cpu_per_audio_second" is CPU time divided by the
// audio time rendered: 0.001 means one second of sound costs 1 ms of one core.
namespace
{
using BenchmarkMeasures::deviceRate;
constexpr int processorBlockSize = 512;

juce::AudioBuffer<float> stereoNoise (int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

void reportAudioTime (benchmark::State& state)
{
    state.counters["cpu_per_audio_second"] = benchmark::Counter (
        processorBlockSize / deviceRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processBlocks (benchmark::State& state, juce::AudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportAudioTime (state);
}

// A stereo file at 44.1 kHz played at a fractional rate: every sample interpolates and resamples.
void waveLooper (benchmark::State& state)
{
    ObjectSnapshot snapshot;
    WaveLooperProcessor looper (&snapshot);
    looper.setBuffer (stereoNoise (44100 * 10, 0.5f), 44100.0);
    looper.setRate (state.range (0) / 100.0);
    looper.prepareToPlay (deviceRate, processorBlockSize);
    looper.play();
    juce::AudioBuffer<float> block (2, processorBlockSize);
    processBlocks (state, looper, block);
}

// A moving object: the position changes every block, so pan, cutoff and depth all ramp.
void spatialiser (benchmark::State& state)
{
    float position[3]{ 0.2f, 0.4f, 0.6f };
    SpatialAxisRecord axes{ 0, 1, 2, 0.5f, 1.0f, 1.0f };
    SpatialProcessor spatial (position, &axes);
    spatial.prepareToPlay (deviceRate, processorBlockSize);
    auto block = stereoNoise (processorBlockSize, 0.5f);
    juce::MidiBuffer midi;
    float phase = 0.0f;
    for (auto _ : state)
    {
        phase += 0.01f;
        position[0] = 0.5f + 0.5f * std::sin (phase);
        position[1] = 0.5f + 0.5f * std::cos (phase);
        spatial.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportAudioTime (state);
}

// A loud mix, so the limiter works on every block: each block starts from
// the same loud noise (the limiter works in place).
void master (benchmark::State& state)
{
    MasterProcessor processor;
    processor.prepareToPlay (deviceRate, processorBlockSize);
    const auto loud = stereoNoise (processorBlockSize, 2.0f);
    juce::AudioBuffer<float> block (2, processorBlockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        block.makeCopyOf (loud, true);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportAudioTime (state);
}
// A delay with its time standing (0) or moved by a slow oscillator, a new
// value every block (1).
void delay (benchmark::State& state)
{
    DelayEffect effect;
    effect.prepareToPlay (deviceRate, processorBlockSize);
    auto block = stereoNoise (processorBlockSize, 0.5f);
    juce::MidiBuffer midi;
    float phase = 0.0f;
    for (auto _ : state)
    {
        if (state.range (0) != 0)
        {
            phase += 0.01f;
            effect.setDelayTime (300.0f + 50.0f * std::sin (phase));
        }

        effect.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportAudioTime (state);
}
} // namespace

BENCHMARK (delay)->Arg (0)->Arg (1);
BENCHMARK (waveLooper)->Arg (100)->Arg (73);
BENCHMARK (spatialiser);
BENCHMARK (master);
