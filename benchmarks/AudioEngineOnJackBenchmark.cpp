#include "audio/engine/AudioEngine.h"
#include "model/Composition.h"
#include "support/JackServer.h"
#include "support/ScopedJackServerName.h"

#include "BenchmarkMeasures.h"
#include "MixedSpace.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

// The mix of a big session (MixedSpace, 1,000 objects) playing on a real-time
// device: a private JACK server with the dummy driver at 48 kHz and periods
// of 512 samples, for 20 seconds after a settling second. What a listener
// hears as a glitch is an overrun of the device's period, which the device
// counts itself; blocks the engine lost to its own lock are counted apart.
// Reported:
// - xruns and xruns_per_s: the device's overruns (JACK's own count);
// - missed_blocks: blocks left silent because the engine lock was busy;
// - callback, callback_p99, callback_worst: the engine's callback on the
//   clock as a share of the 10.7 ms period (mean, 99th percentile, slowest);
// - audio_thread: CPU of the device's thread in the callback, as a share of
//   the period; cores: CPU of the whole process over the run.
namespace
{
using BenchmarkMeasures::processCpuSeconds;
using BenchmarkMeasures::threadCpuSeconds;
using BenchmarkMeasures::wallSeconds;

constexpr double playSeconds = 20.0;

// Times every call of the engine's callback, into room made beforehand.
class TimedCallback final : public juce::AudioIODeviceCallback
{
public:
    explicit TimedCallback (juce::AudioIODeviceCallback& engineToTime)
        : engine (engineToTime)
    {
        walls.resize (maximumBlocks);
        cpus.resize (maximumBlocks);
    }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        const double wall = wallSeconds(), cpu = threadCpuSeconds();
        engine.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        const double period = numSamples / rate.load();

        if (counting.load() && count < maximumBlocks)
        {
            walls[(size_t) count] = (wallSeconds() - wall) / period;
            cpus[(size_t) count] = (threadCpuSeconds() - cpu) / period;
            ++count;
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        rate = device->getCurrentSampleRate();
        engine.audioDeviceAboutToStart (device);
    }

    void audioDeviceStopped() override { engine.audioDeviceStopped(); }

    // Message thread, while the device runs: whether the blocks from now on count.
    void setCounting (bool on) { counting = on; }

    // Read once the device has stopped.
    std::vector<double> wallTimes() const { return { walls.begin(), walls.begin() + count }; }
    double meanCpu() const
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += cpus[(size_t) i];
        return count > 0 ? sum / count : 0.0;
    }

private:
    static constexpr int maximumBlocks = 1 << 16;
    juce::AudioIODeviceCallback& engine;
    std::atomic<double> rate{ 48000.0 };
    std::atomic<bool> counting{ false };
    std::vector<double> walls, cpus;
    int count = 0;
};

void mixedSpaceOnJack (benchmark::State& state)
{
    if (!JackServer::isInstalled())
    {
        state.SkipWithError ("jackd is not installed");
        return;
    }

    for (auto _ : state)
    {
        JackServer server;

        if (!server.isRunning())
        {
            state.SkipWithError ("the JACK server did not start");
            return;
        }

        const ScopedJackServerName serverName (server.getName());
        juce::AudioDeviceManager devices;
        devices.setCurrentAudioDeviceType ("JACK", true);
        devices.initialise (0, 2, nullptr, false);
        auto* device = devices.getCurrentAudioDevice();

        if (device == nullptr)
        {
            state.SkipWithError ("no JACK device");
            return;
        }

        juce::UndoManager undo;
        Composition composition{ &undo };
        MixedSpace::fill (composition.getCurrentSpace(), (int) state.range (0));
        AudioEngine engine (composition);
        engine.setCurrentSpace (composition.getCurrentSpace());
        TimedCallback timed (engine);
        devices.addAudioCallback (&timed);
        engine.getTransport().play();
        juce::Thread::sleep (1000);

        const int xrunsBefore = device->getXRunCount();
        const int missedBefore = engine.getMissedBlockCount();
        const double cpuBefore = processCpuSeconds(), started = wallSeconds();
        timed.setCounting (true);
        juce::Thread::sleep ((int) (playSeconds * 1000.0));
        timed.setCounting (false);
        const double played = wallSeconds() - started;
        const double cores = (processCpuSeconds() - cpuBefore) / played;
        const int xruns = device->getXRunCount() - xrunsBefore;
        const int missed = engine.getMissedBlockCount() - missedBefore;
        devices.removeAudioCallback (&timed);
        devices.closeAudioDevice();
        state.SetIterationTime (played);

        auto walls = timed.wallTimes();
        std::sort (walls.begin(), walls.end());
        const auto at = [&walls] (double fraction)
        { return walls.empty() ? 0.0 : walls[std::min (walls.size() - 1, (size_t) ((double) walls.size() * fraction))]; };
        double sum = 0.0;
        for (const double w : walls)
            sum += w;

        state.counters["xruns"] = xruns;
        state.counters["xruns_per_s"] = xruns / played;
        state.counters["missed_blocks"] = missed;
        state.counters["blocks"] = (double) walls.size();
        state.counters["callback"] = walls.empty() ? 0.0 : sum / (double) walls.size();
        state.counters["callback_p99"] = at (0.99);
        state.counters["callback_worst"] = walls.empty() ? 0.0 : walls.back();
        state.counters["audio_thread"] = timed.meanCpu();
        state.counters["cores"] = cores;
    }
}
} // namespace

// Ten objects show what the machine itself costs in overruns (a loaded
// machine delays even a nearly idle client now and then).
BENCHMARK (mixedSpaceOnJack)
    ->ArgName ("objects")
    ->Arg (1000)
    ->Arg (10)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);
