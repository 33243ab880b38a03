/*
 * Measures start-up at two levels: the main window built and drawn inside this process, and the
 * built program launched as a separate process until a window search finds it. The first is timed
 * by the benchmark library, the second by its own clock readings. Each reports an error instead of
 * a figure when what it needs is absent.
 */
#include "app/KivrenLookAndFeel.h"
#include "app/MainWindow.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Start-up to a drawn window. In this process: building the main window with
// its document, engines and strips and drawing it once. As a user sees it:
// the real program launched until its window is on the display (one run,
// needs a display and xdotool; scripts/with-display.sh provides both).
namespace
{
void MainWindowBuildAndDraw (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }

    KivrenLookAndFeel lookAndFeel;
    // JUCE keeps only a pointer to the default look and feel, so it is set back to null below
    // before this local object is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (auto _ : state)
    {
        // Built and destroyed within each iteration, so the time includes taking the window down.
        MainWindow window ("Oskra", nullptr);
        auto image = window.getMainComponent().createComponentSnapshot (window.getMainComponent().getLocalBounds());
        benchmark::DoNotOptimize (image);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (MainWindowBuildAndDraw)->Unit (benchmark::kMillisecond)->Iterations (5);

// Returns the trimmed output, or an empty string when the command can't be started or prints
// nothing; callers read empty as "not there".
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output.trim();
}

void ProgramStartToWindow (benchmark::State& state)
{
    const auto program = juce::File (OSKRA_BENCHMARK_BINARY_DIR).getChildFile ("Oskra");
    if (!program.existsAsFile() || run ({ "xdotool", "version" }).isEmpty())
    {
        state.SkipWithError ("needs the program and xdotool");
        return;
    }

    // createTempFile only picks an unused name, so the folder must be made before it serves as the
    // program's empty HOME.
    const auto home = juce::File::createTempFile ("oskra-startup");
    home.createDirectory();

    for (auto _ : state)
    {
        juce::ChildProcess launched;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // env sets the variables and then becomes the program, so waiting and killing act on the
        // program itself.
        launched.start (juce::StringArray{ "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                           "JACK_DEFAULT_SERVER=oskra-startup-none", program.getFullPathName() },
                        0);

        juce::String id;
        // Each pass runs a whole search, so the measured time is only as fine as one xdotool run.
        while (id.isEmpty() && juce::Time::getMillisecondCounterHiRes() - started < 30000.0)
            id = run ({ "xdotool", "search", "--onlyvisible", "--name", "^Untitled - Oskra$" });

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        if (id.isEmpty())
            state.SkipWithError ("the window did not appear");

        // The search may print several ids, one per line; only the first is closed.
        run ({ "wmctrl", "-i", "-c", id.upToFirstOccurrenceOf ("\n", false, false) });
        if (!launched.waitForProcessToFinish (20000))
            launched.kill();
    }

    home.deleteRecursively();
}
BENCHMARK (ProgramStartToWindow)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
} // namespace
