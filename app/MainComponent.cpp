/*
 * Builds the main window's content, connects its parts and takes them down again in a fixed order.
 * Commands from the menu or keyboard go through the command manager to MainCommands, which calls
 * back into the component for window-level actions. Listener callbacks from the document and
 * session manager refresh the engines, strips and title. A timer polls command states and opens
 * sessions queued by launches, one at a time and only while no question is open. askingToClose and
 * agreedToClose decide whether a further close request or launch is still acted on.
 */
#include "app/MainComponent.h"

#include "app/AboutDialog.h"
#include "app/DesktopRecordingPresenter.h"
#include "app/KeyboardShortcutsDialog.h"
#include "app/NativeSessionDialogs.h"
#include "app/SettingsPanel.h"
#include "audio/plugins/PluginManager.h"
#include "model/ApplicationInfo.h"

namespace
{
// Ownership passes through: the caller's dialogs come back unchanged, and only a null pointer is
// replaced by the desktop's own.
std::unique_ptr<SessionDialogs> orNativeDialogs (std::unique_ptr<SessionDialogs> dialogs)
{
    if (dialogs == nullptr)
        return std::make_unique<NativeSessionDialogs>();
    return dialogs;
}

// Text typed into a box counts once the box lets go of it (Return, or the
// focus leaving it). The box in this window that has the keyboard focus lets
// go of its text now, as a click elsewhere would make it do.
void confirmTextBeingEdited (juce::Component& window)
{
    auto* editor = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());

    // Focus may be nowhere, on something other than a text box, or in another window such as a
    // dialog. In those cases there is nothing here to confirm.
    if (editor == nullptr || !window.isParentOf (editor))
        return;

    // A label's box (a slider's value) hands its text to the label.
    if (auto* label = dynamic_cast<juce::Label*> (editor->getParentComponent());
        label != nullptr && label->getCurrentTextEditor() == editor)
    {
        // False means the typed text is kept rather than discarded. Hiding also deletes the
        // label's editor, so the pointer must not be used afterwards, hence the return.
        label->hideEditor (false);
        return;
    }

    // Only the handler runs; the focus itself stays in the box. The same handler can therefore run
    // again when the focus really leaves, so it has to cope with being called twice for one text.
    if (editor->onFocusLost)
        editor->onFocusLost();
}

std::unique_ptr<RecordingPresenter> orDesktopPresenter (std::unique_ptr<RecordingPresenter> presenter)
{
    if (presenter == nullptr)
        return std::make_unique<DesktopRecordingPresenter>();
    return presenter;
}
} // namespace

MainComponent::MainComponent (juce::AudioDeviceManager* devices, Services services)
    : deviceManager (devices)
    , userSettings (services.userSettings)
    , pluginManager (services.pluginManager)
    , midiEngine (composition, std::move (services.midiDevices))
    , recorder (services.userSettings)
    , sessionManager (composition, audioEngine, services.userSettings, orNativeDialogs (std::move (services.sessionDialogs)))
    , recordingPresenter (orDesktopPresenter (std::move (services.recordingPresenter)))
{
    // services.pluginManager is a plain pointer, so it is still readable here although the owning
    // pointers in services were moved from in the initialiser list.
    if (services.pluginManager != nullptr)
        audioEngine.setPluginSources (&services.pluginManager->getFormatManager(), &services.pluginManager->getKnownPluginList());

    // The window stays usable while a session's sounds are read; each object
    // sounds once its file is ready.
    audioEngine.setDecodingInBackground (true);

    // The canvas comes first: the toolbar and the inspector work on its selection.
    canvas = std::make_unique<SpatialCanvas> (composition, &audioEngine, &sessionManager);
    toolbar = std::make_unique<MainToolbar> (&composition, deviceManager, &selectionManager(), userSettings);
    transportBar = std::make_unique<TransportBar> (&audioEngine.getTransport(), &composition);
    // Asked for by the transport bar when it wants the figures. The lambda copies the engine's
    // progress into the bar's own type, so the bar needs no knowledge of the engine's.
    transportBar->soundReading = [this]
    {
        const auto progress = audioEngine.getSoundReadingProgress();
        return TransportBar::SoundReading{ progress.done, progress.total, progress.current };
    };
    inspector = std::make_unique<ObjectInspector> (composition, selectionManager(),
                                                   InspectorServices{ &audioEngine, &midiEngine, nullptr, pluginManager,
                                                                      [settings = userSettings] { return settings; }, nullptr });
    switcher = std::make_unique<SpaceSwitcher> (composition, audioEngine);

    for (auto* strip : std::initializer_list<juce::Component*>{ toolbar.get(), transportBar.get(), canvas.get(), inspector.get(),
                                                                switcher.get() })
        addAndMakeVisible (strip);

    toolbar->onToggleInspector = [this] { toggleInspector(); };
    audioEngine.setRecorder (&recorder);
    transportBar->onStartRecording = [this] { startRecording(); };
    transportBar->onStopRecording = [this] { stopRecording(); };

    // The device's thread may call the engine from here on, so the plug-in sources and the
    // recorder are set beforehand.
    if (deviceManager != nullptr)
        deviceManager->addAudioCallback (&audioEngine);

    audioEngine.setCurrentSpace (composition.getCurrentSpace());
    midiEngine.openAllInputs();
    midiEngine.setCurrentSpace (composition.getCurrentSpace());

    // The listener callbacks use the inspector, switcher, toolbar and transport bar without null
    // checks, so listening starts only once all the strips exist.
    composition.addListener (this);
    sessionManager.addListener (this);
    sessionManager.confirmPendingEdits = [this] { confirmTextBeingEdited (*this); };

    // Must exist before the registration below, because registering asks this component for its
    // ids and infos and both calls go straight to commands.
    commands = std::make_unique<MainCommands> (composition, sessionManager, selectionManager(), *canvas, userSettings,
                                               makeCommandActions());
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);
    addKeyListener (commandManager.getKeyMappings());
    setWantsKeyboardFocus (true);

    startTimer (commandStatusIntervalMs);
    // Setting the size calls resized(), which places every strip, so this has to come after they
    // are created.
    setSize (initialWidth, initialHeight);
}

MainComponent::~MainComponent()
{
    // A tick reads the command states and may open a waiting session; neither may happen while the
    // parts are being taken down.
    stopTimer();
    removeKeyListener (commandManager.getKeyMappings());
    commandManager.setFirstCommandTarget (nullptr);

    // Dialogs and popups living on the desktop may hold the engines, the
    // document or the undo manager: they go while all of these still exist.
    dismissModalComponents();

    // This callback holds a plain pointer to the component, so it is cleared before the component
    // goes.
    sessionManager.confirmPendingEdits = nullptr;
    sessionManager.removeListener (this);
    composition.removeListener (this);

    // No audio block may run into the recorder or the engines once they start going.
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (&audioEngine);
    audioEngine.setRecorder (nullptr);
    // A take still running is ended here without the folder reveal and the warning that
    // stopRecording() would show.
    if (recorder.isRecording())
        recorder.stop();
}

namespace
{
// The modal manager finishes a dismissal (runs the callbacks, deletes the
// dialogs that delete themselves) from a posted message. Once the program is
// quitting no message can be posted any more, so the step is reached here
// directly; the manager keeps it protected, which a derived class may name.
struct ModalDismissal final : juce::ModalComponentManager
{
    // The member pointer is named through ModalDismissal to gain access, but its type belongs to
    // ModalComponentManager. That is why it can be applied to the real manager without a cast.
    static void finishNow (juce::ModalComponentManager& manager) { (manager.*(&ModalDismissal::handleAsyncUpdate))(); }
};
} // namespace

void MainComponent::dismissModalComponents()
{
    auto* modalManager = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (modalManager == nullptr)
        return;

    // A callback may open another dialog; a few rounds close those too.
    for (int round = 0; round < 8 && modalManager->getNumModalComponents() > 0; ++round)
    {
        // Cancelling only marks the components as finished. The next line runs their callbacks and
        // deletions at once, so the count tested by the loop includes dialogs those callbacks
        // opened.
        modalManager->cancelAllModalComponents();
        ModalDismissal::finishNow (*modalManager);
    }
}

void MainComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (backgroundColour)); }

void MainComponent::resized()
{
    // Each strip is cut from what the previous ones left, so the order sets the layout. At 1280 by
    // 800 the toolbar takes 40 pixels, the switcher 36 and the transport bar 40 above it, leaving
    // 684. With the inspector's 280 pixels gone, the canvas gets 1000 by 684.
    auto area = getLocalBounds();
    toolbar->setBounds (area.removeFromTop (toolbarHeight));
    switcher->setBounds (area.removeFromBottom (switcherHeight));
    transportBar->setBounds (area.removeFromBottom (transportHeight));

    if (inspectorVisible)
        inspector->setBounds (area.removeFromRight (inspectorWidth));

    canvas->setBounds (area);
    switcher->setRightReserve (inspectorVisible ? inspectorWidth : 0);
}

// During construction there is no enclosing window yet, so the title can first be set when the
// component is placed in one.
void MainComponent::parentHierarchyChanged() { updateWindowTitle(); }

void MainComponent::timerCallback()
{
    // Nothing here announces each change to the selection, clipboard or undo history, so menu and
    // button states are refreshed on every tick, 250 ms apart.
    commandManager.commandStatusChanged();
    openWaitingSession();
}

void MainComponent::openSessionFromLaunch (const juce::File& sessionFolder)
{
    if (agreedToClose)
        return;

    // Even a session that could open at once joins the end of the queue, so folders open in the
    // order the launches named them.
    sessionsFromLaunches.add (sessionFolder);
    openWaitingSession();
}

bool MainComponent::isAwaitingAnAnswer() const
{
    // Choosers may be the system's own, outside the modal stack; the session manager knows of those.
    const auto* modalManager = juce::ModalComponentManager::getInstanceWithoutCreating();
    return askingToClose || sessionManager.isAsking() || (modalManager != nullptr && modalManager->getNumModalComponents() > 0);
}

void MainComponent::openWaitingSession()
{
    // Returning here loses nothing: the folder stays queued and the timer tries again at its next
    // tick.
    if (sessionsFromLaunches.isEmpty() || agreedToClose || isAwaitingAnAnswer())
        return;

    // Taken off the queue before opening, so a later tick cannot open the same folder again. Only
    // one is taken per call, since opening it may raise a question that the others must wait for.
    const auto next = sessionsFromLaunches.removeAndReturn (0);
    sessionManager.openSessionFolder (next, {});
}

void MainComponent::checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer)
{
    if (askingToClose)
        return;

    // Raised before the question is put, so the flag is right even if the answer arrives within
    // the call.
    askingToClose = true;
    juce::WeakReference<MainComponent> weakThis (this);
    sessionManager.confirmDiscardChanges (
        [weakThis, onAnswer = std::move (onAnswer)] (bool mayClose)
        {
            // The answer may come after the component is gone. Then there is no state left to
            // update, and onAnswer is not called either.
            if (weakThis == nullptr)
                return;

            // Lowered before onAnswer runs, so that callback may itself ask again.
            weakThis->askingToClose = false;
            if (mayClose)
            {
                // Nothing in this class lowers this flag again, so one agreement stops sessions
                // from launches for the rest of the component's life.
                weakThis->agreedToClose = true;
                weakThis->sessionsFromLaunches.clear();
            }
            // Kept last because the callback may lead to the window being closed; no member is
            // touched after it.
            if (onAnswer)
                onAnswer (mayClose);
        });
}

juce::String MainComponent::makeWindowTitle (const juce::String& sessionName, bool hasUnsavedChanges)
{
    // The brackets are needed because the conditional operator binds more loosely than +. A
    // session "Demo" with unsaved changes gives "Demo * - " followed by the program's name.
    return sessionName + (hasUnsavedChanges ? " *" : "") + " - " + ApplicationInfo::name;
}

void MainComponent::updateWindowTitle()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (makeWindowTitle (sessionManager.getSessionName(), sessionManager.isDirty()));
}

void MainComponent::toggleInspector()
{
    inspectorVisible = !inspectorVisible;
    inspector->setVisible (inspectorVisible);
    // The component's own size has not changed, so the layout must be run by hand to give the
    // canvas the freed width or take it back.
    resized();
}

void MainComponent::startRecording()
{
    // With no device playing no block would reach the take: nothing is made.
    if (!audioEngine.isPrepared())
    {
        recordingPresenter->showRecordingError (noAudioDeviceText);
        return;
    }

    const bool oneFilePerObject = transportBar->getRecordMode() == TransportBar::multitrack;
    juce::String error;

    // On refusal the recorder fills error, and the bar's recording flag and the transport are left
    // as they were.
    if (!recorder.start (oneFilePerObject, audioEngine.getSampleRate(), AudioRecorder::everyObjectOf (composition), error))
    {
        recordingPresenter->showRecordingError (error);
        return;
    }

    transportBar->recording = true;
    auto& transport = audioEngine.getTransport();
    // The take is already open when playback starts. A transport that is running is left alone, so
    // recording can begin in the middle of playback.
    if (!transport.isRunning())
        transport.play();
    transportBar->refresh();
}

void MainComponent::stopRecording()
{
    const auto take = recorder.stop();
    transportBar->recording = false;
    transportBar->refresh();

    // A warning does not replace the result: the folder is revealed below in either case.
    if (take.warning.isNotEmpty())
        recordingPresenter->showRecordingError (take.warning);

    recordingPresenter->revealFolder (take.folder);
}

void MainComponent::showPreferencesDialog()
{
    if (deviceManager != nullptr)
        SettingsPanel::showDialog (SettingsPanel::Form::preferences, *deviceManager, userSettings, pluginManager);
}

MainCommands::Actions MainComponent::makeCommandActions()
{
    // The lambdas keep a plain pointer to this component. They are stored in commands, a member of
    // it, and so do not outlive it.
    MainCommands::Actions actions;
    actions.toggleInspector = [this] { toggleInspector(); };
    actions.isInspectorVisible = [this] { return inspectorVisible; };
    actions.showPreferences = [this] { showPreferencesDialog(); };
    actions.showAbout = [this] { AboutDialog::show (userSettings); };
    actions.showKeyboardShortcuts = [] { KeyboardShortcutsDialog::show(); };
    actions.quit = [] { juce::JUCEApplication::getInstance()->systemRequestedQuit(); };
    actions.openLink = [this] (const juce::String& address) { linkOpener.openLink (address); };
    return actions;
}

juce::StringArray MainComponent::getMenuBarNames() { return commands->getMenuBarNames(); }

juce::PopupMenu MainComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    return commands->getMenuForIndex (topLevelMenuIndex, commandManager);
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commandIds)
{
    commandIds.addArray (commands->getAllCommands());
}

void MainComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    commands->getCommandInfo (commandId, info);
}

bool MainComponent::perform (const InvocationInfo& info) { return commands->perform (info.commandID); }

void MainComponent::activeSpaceChanged (Composition&, int)
{
    // The selected uuids belong to the Space just left, so they are dropped before the inspector
    // is refreshed and the engines move to the new one.
    selectionManager().clear();
    inspector->selectionChanged();
    audioEngine.setCurrentSpace (composition.getCurrentSpace());
    midiEngine.setCurrentSpace (composition.getCurrentSpace());
    repaint();
    toolbar->repaint();
    transportBar->repaint();
    switcher->repaint();
}

void MainComponent::sessionLoaded()
{
    // Loading replaces what the old uuids referred to. The tabs are rebuilt because the new
    // session may hold other Spaces, and the title because its name may differ.
    selectionManager().clear();
    inspector->selectionChanged();
    midiEngine.setCurrentSpace (composition.getCurrentSpace());
    switcher->refreshTabs();
    updateWindowTitle();
}

void MainComponent::dirtyChanged (bool) { updateWindowTitle(); }
