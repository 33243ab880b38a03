#include "app/KivrenLookAndFeel.h"
#include "app/MainWindow.h"
#include "audio/midi/FakeMidiDevices.h"
#include "model/Composition.h"
#include "model/SessionAudioEngine.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "support/ScriptedSessionDialogs.h"

#include "BenchmarkMeasures.h"
#include "MixedSpace.h"
#include "SessionFolder.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <memory>
#include <string>

// Opening and saving a big session in the program's main window, against the
// same work done by the document model alone and against an empty window.
// The session folder holds 1,000 objects of mixed kinds: wave loopers, step
// sequencers and grain clouds on three short WAV files, one Path with six
// points in every ten objects (a few objects follow each), and a built-in
// effect on every eighth sound object.
//
// - BigSessionWindowEmpty: building the main window and drawing it once.
// - BigSessionWindowOpen: in a built window, "Open Session..." with the folder
//   chosen in the dialog, until the window has drawn once after the open.
// - BigSessionWindowSave: "Save Session" of the opened session into its folder.
// - BigSessionModelLoad / BigSessionModelSave: the session manager's own load
//   and save of the same folder, with no window and no audio engine.
// - BigSessionWindowResident: resident memory (VmRSS) before the first open,
//   after it, after 20 rounds of opening it and starting a new empty session,
//   and after a 21st open; also how long the first and the 21st open take.
//   Growth well beyond a few megabytes over those rounds would point at a
//   leak, a slower 21st open at cost piling up.
namespace
{
using BenchmarkMeasures::residentMegabytes;
constexpr int objectCount = 1000;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Times each run of the step, which answers why it failed or nothing; a
// failure ends the benchmark with that answer.
template <typename Step>
void timeEachRun (benchmark::State& state, Step step)
{
    for (auto _ : state)
    {
        const auto started = nowMs();
        const juce::String failure = step();
        state.SetIterationTime ((nowMs() - started) / 1000.0);

        if (failure.isNotEmpty())
        {
            state.SkipWithError (failure.toStdString().c_str());
            break;
        }
    }
}

void writeWav (const juce::File& file, int seed, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

using SessionFolder::SilentSessionEngine;

// The big session folder, written once per run by the session manager itself
// (so its audio files are copied in as a user's save would), removed at exit.
class BigSession
{
public:
    static BigSession& get()
    {
        static BigSession session;
        return session;
    }

    bool isReady() const { return ready; }
    const juce::File& getFolder() const { return folder; }

    ~BigSession() { root.deleteRecursively(); }

private:
    BigSession()
    {
        root.createDirectory();
        const auto sources = root.getChildFile ("sources");
        sources.createDirectory();

        juce::Array<juce::File> sounds;
        for (int i = 0; i < 3; ++i)
        {
            sounds.add (sources.getChildFile ("sound" + juce::String (i + 1) + ".wav"));
            writeWav (sounds.getLast(), i + 1, 12000 * (i + 1));
        }

        ready =
            SessionFolder::write (folder, [&sounds] (juce::ValueTree space) { MixedSpace::fill (space, objectCount, sounds); });
    }

    juce::File root = juce::File::createTempFile ("oskra-big-session");
    juce::File folder = root.getChildFile (juce::String ("Big") + SessionManager::sessionExtension);
    bool ready = false;
};

// The main window as the program builds it, with scripted session dialogs and
// no MIDI devices or sound card, so nothing outside the process answers.
struct ScriptedWindow
{
    std::shared_ptr<ScriptedSessionDialogs::Script> dialogs = std::make_shared<ScriptedSessionDialogs::Script>();
    std::shared_ptr<FakeMidiDevices::State> midi = std::make_shared<FakeMidiDevices::State>();
    std::unique_ptr<MainWindow> window;

    ScriptedWindow()
    {
        MainComponent::Services services;
        services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
        services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
        window = std::make_unique<MainWindow> ("Oskra", nullptr, std::move (services));
    }

    SessionManager& sessions() { return window->getMainComponent().getSessionManager(); }

    // An untouched session should never ask "Save Session?"; if it does, the
    // answer is "Don't Save" and the question is counted.
    int unexpectedQuestions = 0;
    void declineAnyQuestion()
    {
        while (dialogs->answerQuestion (SessionDialogs::SaveChoice::dontSave))
            ++unexpectedQuestions;
    }

    // Lets the queued updates run, then paints the whole window on the display.
    void drawOnce()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        window->repaint();

        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
        else
            benchmark::DoNotOptimize (window->createComponentSnapshot (window->getLocalBounds()));
    }

    // "Open Session..." with the folder chosen in the dialog; true once it is the open session.
    bool open (const juce::File& folder)
    {
        bool opened = false;
        sessions().openSession ([&opened] (bool result) { opened = result; });
        declineAnyQuestion();
        dialogs->choose (folder);
        return opened && sessions().getSessionFolder() == folder && showsOpenSession();
    }

    // The title names the session and the engine plays its last sound object.
    bool showsOpenSession()
    {
        auto& main = window->getMainComponent();
        const auto objects = main.getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
        const auto last = objects.getChild (objects.getNumChildren() - 1);
        return objects.getNumChildren() == objectCount && window->getName() == "Big - Oskra"
               && main.getAudioEngine().hasObject (last[TreeKeys::uuid].toString());
    }

    bool save()
    {
        bool saved = false;
        sessions().saveSession ([&saved] (bool result) { saved = result; });
        return saved;
    }

    bool startNew()
    {
        bool made = false;
        sessions().newSession ([&made] (bool result) { made = result; });
        declineAnyQuestion();
        return made;
    }
};

struct ScopedLookAndFeel
{
    KivrenLookAndFeel lookAndFeel;
    ScopedLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ScopedLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

bool canRun (benchmark::State& state, bool needsDisplay)
{
    if (needsDisplay && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display");
        return false;
    }

    if (!BigSession::get().isReady())
    {
        state.SkipWithError ("the big session could not be written");
        return false;
    }

    return true;
}

void BigSessionWindowEmpty (benchmark::State& state)
{
    if (!canRun (state, true))
        return;

    ScopedLookAndFeel lookAndFeel;

    for (auto _ : state)
    {
        const auto started = nowMs();
        ScriptedWindow scripted;
        scripted.drawOnce();
        state.SetIterationTime ((nowMs() - started) / 1000.0);
    }
}

void BigSessionWindowOpen (benchmark::State& state)
{
    if (!canRun (state, true))
        return;

    ScopedLookAndFeel lookAndFeel;

    for (auto _ : state)
    {
        ScriptedWindow scripted;
        scripted.drawOnce();

        const auto started = nowMs();
        const bool opened = scripted.open (BigSession::get().getFolder());
        scripted.drawOnce();
        state.SetIterationTime ((nowMs() - started) / 1000.0);

        if (!opened)
        {
            state.SkipWithError ("the session did not open");
            break;
        }
    }
}

void BigSessionWindowSave (benchmark::State& state)
{
    if (!canRun (state, true))
        return;

    ScopedLookAndFeel lookAndFeel;
    ScriptedWindow scripted;

    if (!scripted.open (BigSession::get().getFolder()))
    {
        state.SkipWithError ("the session did not open");
        return;
    }

    scripted.drawOnce();

    timeEachRun (state,
                 [&] { return scripted.save() ? juce::String() : "the save failed: " + scripted.sessions().getLastSaveError(); });
}

void BigSessionModelLoad (benchmark::State& state)
{
    if (!canRun (state, false))
        return;

    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    SilentSessionEngine engine;
    SessionManager sessions (composition, engine);

    timeEachRun (state,
                 [&]
                 {
                     return sessions.loadSessionFrom (BigSession::get().getFolder()) ? juce::String()
                                                                                     : juce::String ("the session did not load");
                 });
}

void BigSessionModelSave (benchmark::State& state)
{
    if (!canRun (state, false))
        return;

    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    SilentSessionEngine engine;
    SessionManager sessions (composition, engine);

    if (!sessions.loadSessionFrom (BigSession::get().getFolder()))
    {
        state.SkipWithError ("the session did not load");
        return;
    }

    timeEachRun (state,
                 [&]
                 {
                     bool saved = false;
                     sessions.saveSessionTo (BigSession::get().getFolder(), [&saved] (bool result) { saved = result; });
                     return saved ? juce::String() : "the save failed: " + sessions.getLastSaveError();
                 });
}

void BigSessionWindowResident (benchmark::State& state)
{
    if (!canRun (state, true))
        return;

    ScopedLookAndFeel lookAndFeel;

    for (auto _ : state)
    {
        ScriptedWindow scripted;
        scripted.drawOnce();
        const double beforeOpen = residentMegabytes();

        auto started = nowMs();
        bool ok = scripted.open (BigSession::get().getFolder());
        scripted.drawOnce();
        const double firstOpenMs = nowMs() - started;
        const double afterOne = residentMegabytes();

        // Twenty opens in all, each followed by a new empty session.
        ok = ok && scripted.startNew();
        scripted.drawOnce();

        for (int round = 1; round < 20 && ok; ++round)
        {
            ok = scripted.open (BigSession::get().getFolder());
            scripted.drawOnce();
            ok = ok && scripted.startNew();
            scripted.drawOnce();
        }

        const double afterRoundsClosed = residentMegabytes();
        started = nowMs();
        ok = ok && scripted.open (BigSession::get().getFolder());
        scripted.drawOnce();
        const double lastOpenMs = nowMs() - started;
        const double afterRoundsOpen = residentMegabytes();

        if (!ok)
        {
            state.SkipWithError ("an open or a new session failed");
            break;
        }

        state.counters["before_open_MB"] = beforeOpen;
        state.counters["open_once_MB"] = afterOne;
        state.counters["open_21st_MB"] = afterRoundsOpen;
        state.counters["closed_after_20_MB"] = afterRoundsClosed;
        state.counters["growth_per_round_MB"] = (afterRoundsOpen - afterOne) / 20.0;
        state.counters["first_open_ms"] = firstOpenMs;
        state.counters["open_21st_ms"] = lastOpenMs;
        state.counters["save_questions"] = scripted.unexpectedQuestions;
    }
}
} // namespace

BENCHMARK (BigSessionWindowEmpty)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (BigSessionWindowOpen)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (BigSessionWindowSave)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (BigSessionModelLoad)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (BigSessionModelSave)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (BigSessionWindowResident)->Unit (benchmark::kMillisecond)->Iterations (1);
