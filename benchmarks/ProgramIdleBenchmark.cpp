#include "model/Composition.h"
#include "model/SessionAudioEngine.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/JackServer.h"

#include "MixedSpace.h"

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

// The real program left alone with a sound device running: a private JACK
// server (dummy driver, 48 kHz, periods of 512), the transport stopped and
// nothing moving, measured for 10 seconds once it has settled. Three
// sessions: a new empty one (0), 1,000 objects as a big session mixes them
// (1000, the mix of mixedSpace), and an empty one whose Space has a
// background picture (-1). It needs jackd and a display.
// Reported, as shares of one core over the time measured:
// - cores: every thread of the program;
// - audio_thread: the thread the sound device calls (the busiest of the
//   threads JACK starts in the program, which carry the program's name);
// - message_thread: the program's main thread (windows, timers, painting);
// - other: every other thread.
// OSKRA_BENCHMARK_PROGRAM names another build of the program to measure (to
// compare builds in one run); OSKRA_BENCHMARK_THREADS=1 prints each thread.
namespace ProgramIdle
{
constexpr double measuredSeconds = 10.0;
constexpr double settleSeconds = 2.0;

// Stands in for the audio engine while a session is written.
class SessionWithoutSound final : public SessionAudioEngine
{
public:
    void captureAudioPluginStates() override {}
    void setCurrentSpace (const juce::ValueTree&) override {}
    void removeAllObjects() override {}
};

juce::File programToRun()
{
    const auto other = juce::SystemStats::getEnvironmentVariable ("OSKRA_BENCHMARK_PROGRAM", {});
    return other.isNotEmpty() ? juce::File (other) : DesktopSession::applicationExecutable();
}

juce::File benchmarkFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("oskra-program-idle-benchmark");
}

// The session of a case, written once per run by the session manager; an
// empty file for the new empty session.
juce::File sessionFor (int objects)
{
    if (objects == 0)
        return {};

    const auto folder =
        benchmarkFolder().getChildFile (juce::String (objects < 0 ? "Picture" : "Objects") + SessionManager::sessionExtension);

    if (folder.getChildFile (SessionManager::sessionFileName).existsAsFile())
        return folder;

    juce::UndoManager undo;
    Composition composition{ &undo };

    if (objects > 0)
    {
        MixedSpace::fill (composition.getCurrentSpace(), objects);
    }
    else
    {
        // A full-screen photograph's worth of pixels, not one flat colour.
        juce::Image picture (juce::Image::RGB, 1920, 1080, false);
        juce::Graphics g (picture);
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 1920.0f, 1080.0f, false));
        g.fillAll();
        const auto file = benchmarkFolder().getChildFile ("picture.png");
        benchmarkFolder().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (picture, stream);
        stream.flush();
        composition.getCurrentSpace().setProperty (TreeKeys::backgroundImage, file.getFullPathName(), nullptr);
    }

    SessionWithoutSound engine;
    SessionManager sessions (composition, engine);
    bool saved = false;
    sessions.saveSessionTo (folder, [&saved] (bool result) { saved = result; });
    return saved ? folder : juce::File();
}

std::string readText (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program started with this HOME: its process id, or 0 while it is not found.
int findProgram (const juce::String& home)
{
    const auto program = programToRun().getFullPathName().toStdString();
    const auto wanted = "HOME=" + home.toStdString();

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        if (!name.containsOnly ("0123456789"))
            continue;

        const auto base = "/proc/" + name.toStdString();
        const auto exe = juce::File (base + "/exe").getLinkedTarget().getFullPathName().toStdString();

        if (exe != program)
            continue;

        const auto environment = readText (base + "/environ");
        std::stringstream variables (environment);

        for (std::string variable; std::getline (variables, variable, '\0');)
            if (variable == wanted)
                return name.getIntValue();
    }

    return 0;
}

// CPU seconds of each thread of the process so far, by thread id, with its name.
struct ThreadTimes
{
    std::map<int, std::pair<std::string, double>> threads;
};

ThreadTimes threadTimesOf (int pid)
{
    ThreadTimes times;
    const double ticks = (double) sysconf (_SC_CLK_TCK);

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto stat = readText (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
        const auto open = stat.find ('('), close = stat.rfind (')');

        if (open == std::string::npos || close == std::string::npos)
            continue;

        // After the name: state, then 10 fields up to utime and stime.
        std::stringstream rest (stat.substr (close + 2));
        std::string field;
        double utime = 0.0, stime = 0.0;

        for (int i = 0; i < 13 && rest >> field; ++i)
        {
            if (i == 11)
                utime = std::stod (field);
            if (i == 12)
                stime = std::stod (field);
        }

        times.threads[entry.getFile().getFileName().getIntValue()] = { stat.substr (open + 1, close - open - 1),
                                                                       (utime + stime) / ticks };
    }

    return times;
}

// The program's ports, beside the server's own.
bool programHasJackPorts (const JackServer& server)
{
    for (const auto& port : juce::StringArray::fromLines (server.listPorts()))
        if (port.isNotEmpty() && !port.startsWith ("system:"))
            return true;

    return false;
}

template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;

        juce::Thread::sleep (50);
    }

    return true;
}

void programIdleOnJack (benchmark::State& state)
{
    const int objects = (int) state.range (0);

    if (!JackServer::isInstalled())
    {
        state.SkipWithError ("jackd is not installed");
        return;
    }

    const auto session = sessionFor (objects);

    if (objects != 0 && session == juce::File())
    {
        state.SkipWithError ("the session could not be written");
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

        const auto home = benchmarkFolder().getChildFile ("home");
        home.deleteRecursively();
        home.createDirectory();
        juce::StringPairArray environment;
        environment.set ("HOME", home.getFullPathName());
        environment.set ("JACK_DEFAULT_SERVER", server.getName());

        ApplicationProcess program;
        program.useExecutable (programToRun());
        const auto title = (objects == 0 ? juce::String ("Untitled") : session.getFileNameWithoutExtension()) + " - Oskra";

        if (!program.start (session == juce::File() ? juce::StringArray() : juce::StringArray{ session.getFullPathName() },
                            environment)
            || !DesktopSession::waitForWindow (title, DesktopSession::startTimeoutMs))
        {
            state.SkipWithError ("the program did not show its window");
            return;
        }

        int pid = 0;

        if (!waitUntil ([&] { return (pid = findProgram (home.getFullPathName())) > 0; }, DesktopSession::startTimeoutMs)
            || !waitUntil ([&] { return programHasJackPorts (server); }, DesktopSession::startTimeoutMs))
        {
            state.SkipWithError ("the program did not open the JACK device");
            return;
        }

        juce::Thread::sleep ((int) (settleSeconds * 1000.0));
        const auto before = threadTimesOf (pid);
        const double started = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep ((int) (measuredSeconds * 1000.0));
        const auto after = threadTimesOf (pid);
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        state.SetIterationTime (seconds);

        double total = 0.0, message = 0.0, jackBusiest = 0.0;

        for (const auto& [tid, thread] : after.threads)
        {
            const auto found = before.threads.find (tid);
            const double used = thread.second - (found != before.threads.end() ? found->second.second : 0.0);
            total += used;

            if (tid == pid)
                message += used;
            else if (thread.first == "Oskra") // unnamed threads, as JACK's are, carry the program's name
            {
                jackBusiest = std::max (jackBusiest, used);
            }
        }

        if (juce::SystemStats::getEnvironmentVariable ("OSKRA_BENCHMARK_THREADS", {}).isNotEmpty())
            for (const auto& [tid, thread] : after.threads)
            {
                const auto found = before.threads.find (tid);
                std::cerr << tid << " " << thread.first << " "
                          << (thread.second - (found != before.threads.end() ? found->second.second : 0.0)) / seconds
                          << std::endl;
            }

        state.counters["cores"] = total / seconds;
        state.counters["message_thread"] = message / seconds;
        state.counters["audio_thread"] = jackBusiest / seconds;
        state.counters["other"] = (total - message - jackBusiest) / seconds;

        DesktopSession::closeWindow (title);

        if (program.waitForExit (DesktopSession::exitTimeoutMs) < 0)
            program.kill();
    }
}
} // namespace ProgramIdle

BENCHMARK (ProgramIdle::programIdleOnJack)
    ->Name ("programIdleOnJack")
    ->ArgName ("objects")
    ->Arg (0)
    ->Arg (1000)
    ->Arg (-1)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);
