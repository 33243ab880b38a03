/*
 * Times a separate renderer process from start to exit, so loading the session counts as well as
 * the rendering. The session is prepared before the timed loop and stays in the temporary folder,
 * where a later run with the same number of loopers finds it again. Each pass starts the tool,
 * waits for it and adds its clock and CPU time to totals, from which the counters are worked out
 * after the loop.
 */
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SessionAudioEngine.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"

#include "BenchmarkMeasures.h"
#include "MixedSpace.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// The offline renderer (tools/oskra-render) on a session of wave loopers, as
// a whole process: 20 seconds of audio at 48 kHz in blocks of 512.
// Reported:
// - speed: seconds of audio per second on the clock (above 1 is faster than
//   real time);
// - cores: the renderer's CPU time over its time on the clock.
namespace
{
// Goes both to the tool's command line and into the speed counter, so the two agree.
constexpr double renderSeconds = 20.0;

// Stands in for the audio engine while the session is written.
class SessionWithoutSound final : public SessionAudioEngine
{
public:
    void captureAudioPluginStates() override {}
    void setCurrentSpace (const juce::ValueTree&) override {}
    void removeAllObjects() override {}
};

// A session folder of loopers, written once per size by the session manager.
juce::File looperSession (int numLoopers)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("oskra-render-benchmark-" + juce::String (numLoopers) + SessionManager::sessionExtension);

    // The session file alone decides on reuse: after a change to what the loop below writes, an
    // existing folder has to be deleted before the change shows.
    if (folder.getChildFile (SessionManager::sessionFileName).existsAsFile())
        return folder;

    juce::UndoManager undo;
    Composition composition{ &undo };
    auto list = composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
    const auto sounds = MixedSpace::sounds();
    // The fixed seed gives the same positions each time the session is written.
    juce::Random random (5);

    for (int i = 0; i < numLoopers; ++i)
    {
        auto looper = createDefaultSpaceObject ("Looper " + juce::String (i + 1), (int) ObjectType::WaveLooper);
        looper.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
        looper.setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
        looper.setProperty (TreeKeys::posZ, random.nextDouble() * 0.5, nullptr);
        looper.setProperty (TreeKeys::audioFile, sounds[i % sounds.size()].getFullPathName(), nullptr);
        looper.setProperty (TreeKeys::gain, 0.01, nullptr);
        list.appendChild (looper, nullptr);
    }

    SessionWithoutSound engine;
    SessionManager sessions (composition, engine);
    bool saved = false;
    // The flag is read right after this call, so only a callback that has run by then counts as a
    // save.
    sessions.saveSessionTo (folder, [&saved] (bool result) { saved = result; });
    return saved ? folder : juce::File();
}

// User plus system time of child processes that have ended and been waited for; a running child
// adds nothing yet, so the second reading has to follow the wait.
double childCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
}

void renderToolOnLoopers (benchmark::State& state)
{
    const auto tool = juce::File (OSKRA_BENCHMARK_BINARY_DIR).getChildFile ("tools/oskra-render");
    const auto session = looperSession ((int) state.range (0));
    const auto output = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("oskra-render-benchmark.wav");

    if (!tool.existsAsFile() || session == juce::File())
    {
        state.SkipWithError ("no render tool or no session");
        return;
    }

    double wall = 0.0, cpu = 0.0;

    for (auto _ : state)
    {
        const double cpuBefore = childCpuSeconds(), started = BenchmarkMeasures::wallSeconds();
        juce::ChildProcess render;
        // With stream flags of 0 no output is captured, so there is no pipe to drain. A failed
        // start, more than ten minutes or a non-zero exit code makes the pass fail.
        const bool ran = render.start (juce::StringArray{ tool.getFullPathName(), session.getFullPathName(),
                                                          output.getFullPathName(), "--seconds", juce::String (renderSeconds) },
                                       0)
                         && render.waitForProcessToFinish (600000) && render.getExitCode() == 0;
        const double took = BenchmarkMeasures::wallSeconds() - started;
        state.SetIterationTime (took);
        wall += took;
        cpu += childCpuSeconds() - cpuBefore;

        if (!ran)
        {
            state.SkipWithError ("the render failed");
            break;
        }
    }

    output.deleteFile();
    // Three passes render 60 seconds of audio; if they took 6 seconds together, the speed is 10.
    state.counters["speed"] = renderSeconds * (double) state.iterations() / wall;
    state.counters["cores"] = cpu / wall;
}
} // namespace

BENCHMARK (renderToolOnLoopers)->ArgName ("loopers")->Arg (500)->Iterations (3)->UseManualTime()->Unit (benchmark::kSecond);
