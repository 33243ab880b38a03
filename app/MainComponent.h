#pragma once

#include "app/KivrenLookAndFeel.h"
#include "app/LinkOpener.h"
#include "app/MainCommands.h"
#include "app/MainToolbar.h"
#include "app/RecordingPresenter.h"
#include "app/SpaceSwitcher.h"
#include "app/TransportBar.h"
#include "audio/engine/AudioEngine.h"
#include "audio/midi/MidiDeviceAccess.h"
#include "audio/midi/MidiEngine.h"
#include "audio/recording/AudioRecorder.h"
#include "canvas/SpatialCanvas.h"
#include "inspector/ObjectInspector.h"
#include "model/Composition.h"
#include "model/SelectionManager.h"
#include "model/SessionDialogs.h"
#include "model/SessionManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginManager;

// The content of the main window and the root of everything the user works
// with: it owns the undo manager, the document, the audio and MIDI engines,
// the recorder, the session manager and the five strips (toolbar, canvas,
// inspector, transport bar, Space switcher), wires them together and lays
// them out. Message thread only.
class MainComponent final
    : public juce::Component
    , public juce::MenuBarModel
    , public juce::ApplicationCommandTarget
    , private juce::Timer
    , private Composition::Listener
    , private SessionManager::Listener
{
public:
    // What the application hands over. Everything may be left out (tests):
    // without a device manager no sound is made, without settings the
    // defaults are used, without dialogs or presenters the desktop's own are shown.
    struct Services
    {
        juce::PropertiesFile* userSettings = nullptr;
        PluginManager* pluginManager = nullptr;
        std::unique_ptr<SessionDialogs> sessionDialogs;
        std::unique_ptr<RecordingPresenter> recordingPresenter;
        // Null: the machine's own MIDI devices.
        std::unique_ptr<MidiDeviceAccess> midiDevices;
    };

    MainComponent (juce::AudioDeviceManager* deviceManager, Services services);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // The menu bar: "File", "Edit", "View", "Help", every item a command.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    // Every action of the window as a command with one id, name and key.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }
    void getAllCommands (juce::Array<juce::CommandID>& commandIds) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;
    MainCommands& getCommands() noexcept { return *commands; }

    // Answers true when the program may close: nothing unsaved, saved, or
    // "Don't Save". While the question is open, further requests are ignored
    // (their callbacks are never called), so pressing close again does not
    // stack a second question.
    void checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer);
    bool isAskingToClose() const noexcept { return askingToClose; }

    // Opens a session that a launch of the program named, as a dropped folder
    // opens (with the unsaved-changes question, and "Open Failed" when it
    // cannot be opened). While a question or dialog is open the session waits
    // until it is answered, so questions never stack, and sessions named by
    // several launches open one after another. Once the window has agreed to
    // close, nothing more is opened.
    void openSessionFromLaunch (const juce::File& sessionFolder);

    // "<session name>[ *] - Oskra" on the enclosing document window.
    void updateWindowTitle();
    static juce::String makeWindowTitle (const juce::String& sessionName, bool hasUnsavedChanges);

    void toggleInspector();
    bool isInspectorVisible() const noexcept { return inspectorVisible; }
    bool isGridVisible() const noexcept { return commands->isGridVisible(); }

    // The transport bar's REC: starts a take of every object of every Space in
    // the bar's record mode, or shows why it cannot; stops it and reveals its folder.
    void startRecording();
    void stopRecording();

    // Why REC does nothing while no audio device plays.
    static constexpr const char* noAudioDeviceText =
        "Recording needs a running audio device. Choose one under Settings (the gear in the toolbar) or Preferences, then "
        "press REC again.";

    // Opens the modal Preferences dialog: audio device, recording folder, plug-in folders.
    void showPreferencesDialog();

    // Closes every modal dialog and popup still open (their callbacks are told
    // they were cancelled), while everything they may refer to still exists.
    static void dismissModalComponents();

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    Composition& getComposition() noexcept { return composition; }
    AudioEngine& getAudioEngine() noexcept { return audioEngine; }
    MidiEngine& getMidiEngine() noexcept { return midiEngine; }
    AudioRecorder& getRecorder() noexcept { return recorder; }
    SessionManager& getSessionManager() noexcept { return sessionManager; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    SelectionManager& getSelectionManager() noexcept { return selectionManager(); }

    MainToolbar& getToolbar() noexcept { return *toolbar; }
    TransportBar& getTransportBar() noexcept { return *transportBar; }
    SpatialCanvas& getCanvas() noexcept { return *canvas; }
    ObjectInspector& getInspector() noexcept { return *inspector; }
    SpaceSwitcher& getSwitcher() noexcept { return *switcher; }

    // Sizes of the strips.
    static constexpr int toolbarHeight = 40;
    static constexpr int switcherHeight = 36;
    static constexpr int transportHeight = 40;
    static constexpr int inspectorWidth = 280;
    static constexpr juce::uint32 backgroundColour = KivrenLookAndFeel::windowBackground;
    static constexpr int commandStatusIntervalMs = 250;
    static constexpr int tooltipDelayMs = 400;
    static constexpr int undoUnitsKept = 30000;
    static constexpr int undoTransactionsKept = 30;
    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 800;

private:
    void timerCallback() override;
    bool isAwaitingAnAnswer() const;
    void openWaitingSession();
    MainCommands::Actions makeCommandActions();
    void activeSpaceChanged (Composition&, int newIndex) override;
    void sessionLoaded() override;
    void dirtyChanged (bool isNowDirty) override;

    // The program's one selection belongs to the canvas.
    SelectionManager& selectionManager() noexcept { return canvas->selectionManager; }

    juce::AudioDeviceManager* const deviceManager;
    juce::PropertiesFile* const userSettings;
    PluginManager* const pluginManager;
    juce::UndoManager undoManager{ undoUnitsKept, undoTransactionsKept };
    Composition composition{ &undoManager };
    AudioEngine audioEngine{ composition };
    MidiEngine midiEngine;
    AudioRecorder recorder;
    SessionManager sessionManager;
    std::unique_ptr<RecordingPresenter> recordingPresenter;
    juce::ApplicationCommandManager commandManager;

    std::unique_ptr<MainToolbar> toolbar;
    std::unique_ptr<TransportBar> transportBar;
    std::unique_ptr<SpatialCanvas> canvas;
    std::unique_ptr<ObjectInspector> inspector;
    std::unique_ptr<SpaceSwitcher> switcher;
    juce::TooltipWindow tooltipWindow{ this, tooltipDelayMs };
    LinkOpener linkOpener;
    std::unique_ptr<MainCommands> commands;

    bool inspectorVisible = true;
    bool askingToClose = false;
    bool agreedToClose = false;
    juce::Array<juce::File> sessionsFromLaunches;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
