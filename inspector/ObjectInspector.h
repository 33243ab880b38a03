#pragma once

#include "inspector/InspectorContent.h"
#include "inspector/InspectorFilePresenter.h"
#include "inspector/effects/EffectsTabContent.h"
#include "inspector/effects/NativeEffectsTabDialogs.h"
#include "model/Composition.h"
#include "model/ScaleDefinition.h"
#include "model/SelectionManager.h"

#include <map>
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
};

// The right-hand panel: an object selector, the "Properties" and "Effects"
// tabs, and a scrolling page that edits the selected object, several selected
// objects at once, or the current Space's background when nothing is selected.
// Every edit goes through the composition's undo manager: a slider drag is one
// "Adjust Parameter" step, a click one "Toggle Property" step, and combo,
// name and colour changes join the step that is open. Message thread only.
class ObjectInspector
    : public juce::Component
    , public juce::ValueTree::Listener
    , public juce::Slider::Listener
    , public juce::Button::Listener
    , public juce::ChangeListener
    , public SelectionManager::Listener
    , public Composition::Listener
    , private juce::Timer
    , private juce::AsyncUpdater
{
public:
    ObjectInspector (Composition& composition, SelectionManager& selection, InspectorServices services = {});

    // What the user is told when a chosen file cannot be used; the message is the file's name and the suffix.
    static constexpr const char* notAudioTitle = "Not an Audio File";
    static constexpr const char* notAudioMessageSuffix = " could not be read as audio. The object keeps the sound it had.";
    static constexpr const char* notImageTitle = "Not an Image";
    static constexpr const char* notImageMessageSuffix = " could not be read as an image. The background stays as it was.";
    ~ObjectInspector() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    // A right click within reach of a parameter slider's thumb asks for its menu.
    void mouseDown (const juce::MouseEvent& e) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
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
    void refreshPathList();
    // Enumerates the MIDI output devices again; the device list is otherwise
    // read once and reused by every reload.
    void refreshMidiOutputDevices();
    std::vector<juce::ValueTree> getSelectedObjectTrees() const;
    bool isAxisBound (const juce::Identifier& key) const;

    // Step pitches
    void updatePitchSliderMode();
    juce::String pitchToNoteName (double pitch) const;
    int quantizePitchToScale (int pitch) const;
    void scaleChanged();
    void rootNoteChanged();

    //==============================================================================
    // Parameter menus: the key a parameter slider edits (empty for others), and
    // the hook that opens the menu for it.
    juce::Identifier getParameterKeyFor (juce::Component* component) const;
    std::function<void (juce::Component& control, const juce::Identifier& key)> onParameterMenu;
    // Where modulation labels are brought up to date; nothing to do until the
    // modulation display is in.
    void refreshModulationLabels() {}

    // Opens the colour selector over the swatch; replaceable for tests.
    std::function<void (juce::Colour startColour)> openColourSelector;

    //==============================================================================
    // What the panel shows, for its owner and for tests.
    InspectorContent& getContent() { return content; }
    juce::ComboBox& getObjectSelector() { return objectSelector; }
    InspectorTab& getPropertiesTab() { return propertiesTab; }
    InspectorTab& getEffectsTab() { return effectsTab; }
    EffectsTabContent& getEffectsPage() { return *effectsPage; }
    juce::Viewport& getViewport() { return viewport; }
    const juce::ValueTree& getShownObject() const { return shownObject; }
    bool isShowingSpaceForm() const { return spaceFormShown; }
    bool isShowingMultiSelection() const { return multiSelection; }
    int getActiveTab() const { return activeTab; }

    // Runs the refreshes posted since the last message-loop turn now.
    void flushPendingRefreshes() { handleUpdateNowIfNeeded(); }

private:
    enum class Store
    {
        asFloat,
        asDouble,
        asInt
    };

    struct SliderBinding
    {
        juce::Identifier key;
        Store store;
        double defaultValue;
    };

    struct GroupDragEntry
    {
        juce::String uuid;
        juce::ValueTree tree;
        double startValue = 0.0;
    };

    // Follows the document root so that a shown object taken away with its
    // Space or by a session load is let go of.
    struct DocumentWatcher : juce::ValueTree::Listener
    {
        explicit DocumentWatcher (ObjectInspector& owner);
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
        void valueTreeRedirected (juce::ValueTree&) override;
        ObjectInspector& owner;
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;

    void wireControls();
    void bindSliders();
    juce::UndoManager* undo() const { return composition.getUndoManager(); }
    juce::ValueTree currentObjectsNode() const;
    // The shown object while it is still in the current Space; otherwise lets
    // go of it, asks for a full refresh and returns an invalid tree.
    juce::ValueTree liveShownObject();
    void dropShownObject();
    void setShownObject (const juce::ValueTree& tree);
    void listenToSpaceTree (bool shouldListen);

    void writeFloat (juce::ValueTree tree, const juce::Identifier& key, double value);
    void writeOrderedRange (juce::Slider& moved, juce::Slider& other, const juce::Identifier& movedKey,
                            const juce::Identifier& otherKey, bool movedIsStart);
    void writeSteps (int n);
    void writePitches();
    void resnapAllSteps();
    void groupEdit (juce::Slider& slider);
    void commitName();
    void clickedInMultiSelection (juce::Button* button);
    void clickedWithObject (juce::Button* button, juce::ValueTree object);
    void chooseFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label);
    void deleteSelectedObjects (juce::ValueTree object);
    void selectTab (int tab);
    void loadSlider (juce::Slider& slider, const juce::ValueTree& tree, const juce::Identifier& key, double fallback);
    void loadPathPointPosition (const juce::ValueTree& object);
    void loadSequencer (const juce::ValueTree& object);
    void loadMidiOutput (const juce::ValueTree& object);
    void fillDeviceBox (const juce::String& storedDevice);
    // Reloads just the controls of these keys; false when a full reload is needed.
    bool reloadKeys (const std::set<juce::Identifier>& keys);
    void setSequencerSteps (int n);
    void onComboChanged (juce::ComboBox& box);
    void launchColourSelector (juce::Colour startColour);

    Composition& composition;
    SelectionManager& selection;
    InspectorServices services;
    std::unique_ptr<InspectorFilePresenter> ownFilePresenter;

    juce::ValueTree shownObject, selectedPathPoint, objectsTree, spaceTree;
    int activeTab = 0;
    bool spaceFormShown = false, multiSelection = false, updating = false, resetSectionsPending = false;
    std::map<int, juce::String> followMap;
    // The object and name last loaded into the name editor: text that differs
    // is a rename the user has typed and not yet committed.
    juce::ValueTree nameLoadedFor;
    juce::String loadedName;
    juce::Array<ScaleDefinition> scales;
    juce::StringArray outputDeviceNames;
    std::map<juce::Slider*, SliderBinding> sliderBindings;

    std::vector<GroupDragEntry> groupDrag;
    juce::Slider* draggedSlider = nullptr;
    double dragStartValue = 0.0;

    // Posted refreshes, gathered until the message loop delivers them.
    bool pendingSelection = false, pendingSelector = false, pendingObject = false, pendingSpaceForm = false,
         pendingModulation = false;
    std::set<juce::Identifier> pendingKeys;

    // The panel's own children; the page's controls go before the viewport.
    juce::ComboBox objectSelector;
    InspectorTab propertiesTab{ "Properties" }, effectsTab{ "Effects" };
    juce::Viewport viewport;
    InspectorContent content;
    NativeEffectsTabDialogs nativeEffectsDialogs;
    std::unique_ptr<EffectsTabContent> effectsPage;
    std::unique_ptr<ScrollForwarder> scrollForwarder;
    DocumentWatcher documentWatcher{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectInspector)
};
