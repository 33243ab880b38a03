#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/ApplicationProcess.h"
#include "support/JackServer.h"

#include "MixedSpace.h"
#include "ScreenProbe.h"
#include "SessionFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

// The real program on the test display with a big session open, driven and
// watched as a user drives and watches it: input goes through the X server
// (XTest), and what counts is what reaches the screen. The session is the big
// session's mix (MixedSpace) with one more wave looper, marked green, as its
// last object; the program plays on a private JACK server (dummy driver,
// 48 kHz, periods of 512) when jackd is installed, else without a device.
//
// - ProgramDrag/N: N objects; the marked looper is pressed and dragged to and
//   fro along a line for six seconds by a mouse reporting every 8 ms (125 Hz).
//   `updates_per_s`: how often its body is seen at a new place on the screen;
//   `latency_ms`, `latency_p90_ms`: from the mouse event to the screen
//   showing the body where that event put it. Goal: as many updates at 1,000
//   objects as at 1 (within 10%).
// - ProgramQuit/N: N objects; once the canvas shows the session, the File menu
//   is opened (`menu_s`: until it shows) and closed, then Ctrl+Q is typed
//   (`quit_s`: until the program has ended). Goal: a few seconds whatever N.
namespace
{
constexpr auto markedColour = "ff00ff00";
constexpr int settleMs = 2000;
constexpr int shownTimeoutMs = 180000;

// The marked body as blended on the canvas (green at alpha 0.8, its white
// highlight): green far above red and blue. No other object or control is
// this colour (see keepRoomForTheMarked).
bool isMarked (int red, int green, int blue) { return green > 150 && red < 90 && blue < 90; }

// Makes room for the marked object. Objects take random colours; greens and
// cyans are turned to the opposite hue so that no other body can be taken for
// the marked one. Paths lie in the top fifth of the cube, so that a press on
// the marked object never lands on a Path's line (a Path is hit first).
void keepRoomForTheMarked (juce::ValueTree space)
{
    for (auto object : space.getChildWithName (TreeKeys::objects))
    {
        const auto colour = juce::Colour::fromString (object[TreeKeys::colour].toString());
        if (colour.getHue() > 0.15f && colour.getHue() < 0.6f)
            object.setProperty (TreeKeys::colour, colour.withRotatedHue (0.5f).toString(), nullptr);

        for (auto point : object)
            if (point.hasType (TreeKeys::pathPoint))
                point.setProperty (TreeKeys::posY, 0.8 + 0.2 * (double) point[TreeKeys::posY], nullptr);
    }
}

double clockMs() { return juce::Time::getMillisecondCounterHiRes(); }

// A session folder of `count` objects, the last one the marked looper, written once per count.
juce::File sessionOf (int count)
{
    // Removed when the benchmark program ends.
    static const struct Root
    {
        Root() { folder.createDirectory(); }
        ~Root() { folder.deleteRecursively(); }
        juce::File folder = juce::File::createTempFile ("oskra-program-at-scale");
    } root;

    const auto folder = root.folder.getChildFile ("Scale" + juce::String (count) + ".kivren");
    if (folder.isDirectory())
        return folder;

    const bool written = SessionFolder::write (folder,
                                               [count] (juce::ValueTree space)
                                               {
                                                   MixedSpace::fill (space, count - 1);
                                                   keepRoomForTheMarked (space);
                                                   auto marked =
                                                       createDefaultSpaceObject ("Dragged", (int) ObjectType::WaveLooper);
                                                   marked.setProperty (TreeKeys::colour, markedColour, nullptr);
                                                   marked.setProperty (TreeKeys::posX, 0.3, nullptr);
                                                   marked.setProperty (TreeKeys::posY, 0.5, nullptr);
                                                   marked.setProperty (TreeKeys::posZ, 0.5, nullptr);
                                                   space.getChildWithName (TreeKeys::objects).appendChild (marked, nullptr);
                                               });
    return written ? folder : juce::File();
}

// The program started on a session, with its window found and the marked object shown.
struct RunningProgram
{
    explicit RunningProgram (int count)
    {
        session = sessionOf (count);
        if (!session.isDirectory())
        {
            failure = "the session could not be written";
            return;
        }

        if (!probe.isUsable())
        {
            failure = "needs a display with the XTest extension";
            return;
        }

        home.createDirectory();
        juce::StringPairArray environment;
        environment.set ("HOME", home.getFullPathName());

        if (JackServer::isInstalled())
        {
            jack = std::make_unique<JackServer>();
            if (jack->isRunning())
                environment.set ("JACK_DEFAULT_SERVER", jack->getName());
        }

        if (!environment.containsKey ("JACK_DEFAULT_SERVER"))
            environment.set ("JACK_DEFAULT_SERVER", "oskra-program-at-scale-none");

        if (!program.start ({ session.getFullPathName() }, environment))
        {
            failure = "the program did not start";
            return;
        }

        title = session.getFileNameWithoutExtension() + " - Oskra";
        if (!probe.waitForWindow (title, shownTimeoutMs, window))
        {
            failure = "the window did not appear";
            return;
        }

        const auto deadline = clockMs() + shownTimeoutMs;
        while (marked.isEmpty() && clockMs() < deadline)
        {
            marked = findMarked();
            if (marked.isEmpty())
                juce::Thread::sleep (100);
        }

        if (marked.isEmpty())
            failure = "the canvas never showed the marked object";
        else
            juce::Thread::sleep (settleMs);
    }

    ~RunningProgram()
    {
        if (program.isRunning())
        {
            probe.close (window);
            if (program.waitForExit (30000) < 0)
                program.kill();
        }

        home.deleteRecursively();
    }

    // The screen area of the marked body (empty when it is not shown).
    juce::Rectangle<int> findMarked()
    {
        juce::Rectangle<int> found;
        probe.readPixels (probe.screenArea (window),
                          [&found] (int x, int y, int r, int g, int b)
                          {
                              if (isMarked (r, g, b))
                                  found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
                          });
        return found;
    }

    // The centre of the marked body's span on one screen row, or -1.
    int markedCentreOnRow (int y, int left, int right)
    {
        int first = -1, last = -1;
        probe.readPixels ({ left, y, right - left, 1 },
                          [&] (int x, int, int r, int g, int b)
                          {
                              if (isMarked (r, g, b))
                              {
                                  if (first < 0)
                                      first = x;
                                  last = x;
                              }
                          });
        return first < 0 ? -1 : (first + last) / 2;
    }

    juce::File home = juce::File::createTempFile ("oskra-program-home");
    std::unique_ptr<JackServer> jack;
    ApplicationProcess program;
    ScreenProbe probe;
    ScreenProbe::WindowId window = 0;
    juce::String title;
    juce::File session;
    juce::Rectangle<int> marked;
    juce::String failure;
};

// The CPU time, in seconds, of the program running on this session (its every thread), or 0.
double programCpuSeconds (const juce::File& session)
{
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (!entry.getFileName().containsOnly ("0123456789"))
            continue;

        juce::MemoryBlock arguments;
        entry.getChildFile ("cmdline").loadFileAsData (arguments);
        for (size_t i = 0; i < arguments.getSize(); ++i)
            if (arguments[i] == 0)
                arguments[i] = ' ';
        const auto commandLine = arguments.toString();
        if (!commandLine.startsWith (juce::File (OSKRA_BINARY_DIR).getChildFile ("Oskra").getFullPathName())
            || !commandLine.contains (session.getFullPathName()))
            continue;

        // utime and stime are the 14th and 15th fields, after the name in brackets.
        const auto fields = juce::StringArray::fromTokens (
            entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", "");
        return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
    }

    return 0.0;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, (size_t) ((double) values.size() * fraction))];
}

void ProgramDrag (benchmark::State& state)
{
    constexpr double eventIntervalMs = 8.0, durationMs = 6000.0, warmUpMs = 500.0;
    constexpr int stepPixels = 3, reachPixels = 300;

    for (auto _ : state)
    {
        RunningProgram running ((int) state.range (0));
        if (running.failure.isNotEmpty())
        {
            state.SkipWithError (running.failure.toRawUTF8());
            break;
        }

        const auto start = running.marked.getCentre();
        const auto window = running.probe.screenArea (running.window);
        const auto left = juce::jmax (window.getX(), start.x - running.marked.getWidth());
        const auto right = juce::jmin (window.getRight(), start.x + reachPixels + running.marked.getWidth());

        running.probe.moveTo (start);
        juce::Thread::sleep (100);
        running.probe.pressButton (true);
        juce::Thread::sleep (100);

        // Where each mouse event put the body's centre, and when it was sent.
        std::vector<std::pair<double, int>> sent;
        std::vector<double> latencies;
        int updates = 0, shown = start.x, offset = 0, direction = 1;
        const auto cpuBefore = programCpuSeconds (running.session);
        const auto began = clockMs();
        auto nextEvent = began;

        for (auto now = began; now - began < durationMs; now = clockMs())
        {
            if (now >= nextEvent)
            {
                offset += direction * stepPixels;
                if (offset >= reachPixels || offset <= 0)
                    direction = -direction;
                running.probe.moveTo ({ start.x + offset, start.y });
                sent.emplace_back (now, start.x + offset);
                nextEvent += eventIntervalMs;
            }

            const auto centre = running.markedCentreOnRow (start.y, left, right);
            if (centre < 0 || centre == shown)
                continue;

            shown = centre;
            if (now - began < warmUpMs)
                continue;

            ++updates;
            // The latest event that put the body here (to a pixel of rounding).
            for (auto it = sent.rbegin(); it != sent.rend(); ++it)
                if (std::abs (it->second - centre) <= 1)
                {
                    latencies.push_back (now - it->first);
                    break;
                }
        }

        const auto cpu = programCpuSeconds (running.session) - cpuBefore;
        running.probe.pressButton (false);
        state.SetIterationTime ((durationMs - warmUpMs) / 1000.0);
        state.counters["updates_per_s"] = updates / ((durationMs - warmUpMs) / 1000.0);
        state.counters["latency_ms"] = percentile (latencies, 0.5);
        state.counters["latency_p90_ms"] = percentile (latencies, 0.9);
        state.counters["program_cores"] = cpu / (durationMs / 1000.0);
        state.counters["jack"] = running.jack != nullptr && running.jack->isRunning() ? 1 : 0;
    }
}

void ProgramQuit (benchmark::State& state)
{
    for (auto _ : state)
    {
        RunningProgram running ((int) state.range (0));
        if (running.failure.isNotEmpty())
        {
            state.SkipWithError (running.failure.toRawUTF8());
            break;
        }

        // The File menu: its title sits at the left of the menu bar, at the top
        // of the window; it opens over the toolbar's buttons, which never change.
        const auto window = running.probe.screenArea (running.window);
        const juce::Rectangle<int> below (window.getX() + 4, window.getY() + 28, 120, 28);
        const auto picture = [&running, below]
        {
            juce::MemoryOutputStream pixels;
            running.probe.readPixels (below, [&pixels] (int, int, int r, int g, int b) { pixels << r << g << b; });
            return pixels.toString();
        };

        const auto closedMenu = picture();
        // The pointer rests on the title before the click, as a hand's does.
        running.probe.moveTo ({ window.getX() + 16, window.getY() + 10 });
        juce::Thread::sleep (200);
        auto started = clockMs();
        running.probe.pressButton (true);
        juce::Thread::sleep (100);
        running.probe.pressButton (false);
        while (picture() == closedMenu && clockMs() - started < 120000.0)
            juce::Thread::sleep (5);
        state.counters["menu_s"] = (clockMs() - started) / 1000.0;

        // Closed again with Escape: a key typed while it is open would go to the menu.
        running.probe.typeEscape();
        const auto closing = clockMs();
        while (picture() != closedMenu && clockMs() - closing < 120000.0)
            juce::Thread::sleep (5);

        running.probe.focus (running.window);
        started = clockMs();
        running.probe.typeWithControl ('q');
        const auto exitCode = running.program.waitForExit (150000);
        const auto quitMs = clockMs() - started;
        state.SetIterationTime (quitMs / 1000.0);
        state.counters["quit_s"] = quitMs / 1000.0;

        if (exitCode != 0)
        {
            state.SkipWithError (exitCode < 0 ? "the program did not quit within 150 s" : "the program failed at its end");
            break;
        }
    }
}
} // namespace

BENCHMARK (ProgramDrag)
    ->ArgName ("objects")
    ->Arg (1)
    ->Arg (200)
    ->Arg (1000)
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);
BENCHMARK (ProgramQuit)->ArgName ("objects")->Arg (36000)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
