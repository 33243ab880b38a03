#pragma once

#include "inspector/DocumentRemovalWatcher.h"
#include "inspector/InspectorContent.h"
#include "inspector/InspectorFilePresenter.h"
#include "inspector/ModulationControls.h"
#include "inspector/ObjectSelectorBox.h"
#include "inspector/effects/EffectsTabContent.h"
#include "inspector/effects/NativeEffectsTabDialogs.h"
#include "model/Composition.h"
#include "model/SelectionManager.h"

#include <set>

class AudioEngine;
class MidiEngine;
class PluginManager;

// What the inspector needs besides the document and the selection. Each may be
// nullptr: without an engine the Trigger and path buttons do nothing, without
// a MIDI engine the device list holds only "None", and without a file
// presenter the system's file chooser is used.
struct InspectorServices
{
    AudioEngine* audioEngine = nullptr;
    MidiEngine* midiEngine = nullptr;
    InspectorFilePresenter* files = nullptr;
    // The effects page: known plug-ins and the scan, the settings file that
    // keeps the plug-in list, and its menus and dialogs (the system's own when
    // none are given).
    PluginManager* pluginManager = nullptr;
    std::function<juce::PropertiesFile*()> userSettings;
    EffectsTabDialogs* effectsDialogs = nullptr;
    // The parameter menus and the LFO and MIDI call-outs (JUCE's own when
    // none is given), and the read-outs the live modulation display polls
    // (the audio engine's when none are given).
    ModulationPresenter* modulationPresenter = nullptr;
    const EngineReadouts* readouts = nullptr;
};

// The right-hand panel: an object selector, the "Properties" and "Effects"
// tabs, and a scrolling page that edits the selected object, several selected
// objects at once, or the current Space's background when nothing is selected.
// Every edit goes through the composition's undo manager, one step for each
// thing the user does: a slider drag, a click, a combo choice, a rename; the
// colours picked after a click on the swatch belong to that click's step.
// Message thread only.
class ObjectInspector
    : public juce::Component
    , public juce::ValueTree::Listener
    , public juce::Button::Listener
    , public SelectionManager::Listener
    , public Composition::Listener
    , private juce::Timer
    , private juce::AsyncUpdater
    , private InspectorSectionHost
{
public:
    ObjectInspector (Composition& composition, SelectionManager& selection, InspectorServices services = {});

    // The live modulation display's rate (nothing is looked at while no object is shown).
    static constexpr int refreshRateHz = 30;
    // What the user is told when a chosen file cannot be used; the message is the file's name and the suffix.
    static constexpr const char* notAudioTitle = SectionComponent::notAudioTitle;
    static constexpr const char* notAudioMessageMiddle = SectionComponent::notAudioMessageMiddle;
    static constexpr const char* notAudioMessageEnd = SectionComponent::notAudioMessageEnd;
    static constexpr const char* notImageTitle = SpaceBackgroundSection::notImageTitle;
    ~ObjectInspector() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    // A right click within reach of a parameter slider's thumb asks for its menu.
    void mouseDown (const juce::MouseEvent& e) override;

    // The Properties and Effects tabs.
    void buttonClicked (juce::Button* button) override;
    // Rebuilds the whole form; also the full refresh after a Space change or a
    // session load.
    void selectionChanged() override;
    void outputModeChanged (Composition&, int mode) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    //==============================================================================
    // Forms
    void refreshFromObject();
    void showMultiSelection();
    void showSpaceForm();
    void refreshSpaceForm();
    void resetSectionStates();
    void refreshObjectSelector();
    // Enumerates the MIDI output devices again; the device list is otherwise
    // read once and reused by every reload.
    void refreshMidiOutputDevices();
    std::vector<juce::ValueTree> getSelectedObjectTrees() const;
    // 3D AUDIO belongs to binaural output and to what sounds: one sound
    // object, or several objects together; never a Path nor the Space form.
    bool wants3dAudioSection() const;

    //==============================================================================
    // Parameter menus: the key a parameter slider edits (empty for others), and
    // the hook that opens the menu for it.
    juce::Identifier getParameterKeyFor (juce::Component* component) const;
    std::function<void (juce::Component& control, const juce::Identifier& key)> onParameterMenu;
    // Labels and looks of the axis-bound and MIDI-mapped sliders.
    void refreshModulationLabels();
    ModulationControls& getModulation() { return *modulation; }

    // Opens the colour selector over the swatch; replaceable for tests.
    std::function<void (juce::Colour startColour)> openColourSelector;

    //==============================================================================
    // What the panel shows, for its owner and for tests.
    InspectorContent& getContent() { return content; }
    juce::ComboBox& getObjectSelector() { return objectSelector; }
    InspectorTabButton& getPropertiesTab() { return propertiesTab; }
    InspectorTabButton& getEffectsTab() { return effectsTab; }
    EffectsTabContent& getEffectsPage() { return *effectsPage; }
    juce::Viewport& getViewport() { return viewport; }
    const juce::ValueTree& getShownObject() const { return shownObject; }
    bool isShowingSpaceForm() const { return spaceFormShown; }
    bool isShowingMultiSelection() const { return multiSelection; }
    int getActiveTab() const { return activeTab; }

    // Runs the refreshes posted since the last message-loop turn now.
    void flushPendingRefreshes() { handleUpdateNowIfNeeded(); }

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // What the sections edit and use.
    juce::UndoManager* getUndoManager() const override { return composition.getUndoManager(); }
    juce::ValueTree getEditedObject() override;
    bool isEditingGroup() const override { return multiSelection; }
    std::vector<juce::ValueTree> getGroup() const override { return getSelectedObjectTrees(); }
    juce::ValueTree getEditedSpace() const override { return spaceFormShown ? spaceTree : juce::ValueTree(); }
    bool isLoading() const override { return updating; }
    bool isAxisBound (const juce::Identifier& key) const override;
    SelectionManager& getSelection() override { return selection; }
    AudioEngine* getAudioEngine() override { return services.audioEngine; }
    MidiEngine* getMidiEngine() override { return services.midiEngine; }
    InspectorFilePresenter& getFiles() override { return *services.files; }
    ModulationControls& getModulationControls() override { return *modulation; }
    void sectionLayoutChanged() override { resized(); }
    void groupEditEnded() override;
    void askForColour (juce::Colour start) override;

    // What the page shows, for the sections to say whether they belong on it.
    InspectorSelection currentSelection() const;
    // Reloads the multi-selection form's values from the selected objects.
    void loadMultiSelection();
    void wireControls();
    void commitName();
    // Removes the shown object, or every selected one, as one step.
    void deleteObjects();
    juce::ValueTree currentObjectsNode() const;
    // The shown object while it is still in the current Space; otherwise lets
    // go of it, asks for a full refresh and returns an invalid tree.
    juce::ValueTree liveShownObject();
    void dropShownObject();
    // Something left the document, or all of it was replaced: the shown object
    // is let go of if it went, and the call-outs on what went close once the
    // loop is free.
    void somethingLeftTheDocument (bool redirected);
    void checkCalloutsLater();
    void setShownObject (const juce::ValueTree& tree);
    void listenToSpaceTree (bool shouldListen);

    void selectTab (int tab);

    Composition& composition;
    SelectionManager& selection;
    InspectorServices services;
    std::unique_ptr<InspectorFilePresenter> ownFilePresenter;

    juce::ValueTree shownObject, objectsTree, spaceTree;
    int activeTab = 0;
    bool spaceFormShown = false, multiSelection = false, updating = false, resetSectionsPending = false;

    // Posted refreshes, gathered until the message loop delivers them.
    bool pendingSelection = false, pendingSelector = false, pendingObject = false, pendingSpaceForm = false,
         pendingModulation = false, pendingMultiSelection = false, pendingCallouts = false;
    std::set<juce::Identifier> pendingKeys;

    // The panel's own children; the page's controls go before the viewport.
    ObjectSelectorBox objectSelector{ selection };
    InspectorTabButton propertiesTab{ "Properties" }, effectsTab{ "Effects" };
    juce::Viewport viewport;
    InspectorContent content;
    NativeEffectsTabDialogs nativeEffectsDialogs;
    std::unique_ptr<EffectsTabContent> effectsPage;
    std::unique_ptr<ScrollForwarder> scrollForwarder;
    std::unique_ptr<ModulationControls> modulation;
    // Follows the document so that a shown object taken away with its Space or
    // by a session load is let go of.
    std::unique_ptr<DocumentRemovalWatcher> documentWatcher;

    static constexpr int rightClickReach = 15;
    static constexpr int margin = 8;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectInspector)
};
