/*
 * Shows one of three forms in a scrolling panel: a single object, a group of objects or the
 * current Space. A selection change switches the form directly, while edits in the document only
 * set pending flags, which handleAsyncUpdate works through later in one go. shownObject,
 * multiSelection and spaceFormShown together say which form is up, and liveShownObject checks that
 * the object is still in the current Space before it is used. The updating flag is raised while
 * controls are loaded, so that loading is not taken for a user's edit. A timer moves the modulated
 * values while a single object is shown, and a second tab puts the effects page in the same
 * viewport.
 */
#include "inspector/ObjectInspector.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/engine/AudioEngine.h"
#include "audio/midi/MidiEngine.h"
#include "inspector/NativeInspectorFilePresenter.h"
#include "inspector/StepPitches.h"
#include "model/ModelTypes.h"
#include "model/ModulationEdits.h"
#include "model/Space.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
constexpr juce::uint32 edgeColour = KivrenLookAndFeel::outline;

// These children change how sliders are labelled and not what is stored in them, so adding or
// removing one needs only the labels refreshed, not a reload of the form.
bool isModulationChild (const juce::ValueTree& child)
{
    return child.hasType (TreeKeys::axisBinding) || child.hasType (TreeKeys::midiCCMapping);
}
} // namespace

//==============================================================================
ObjectInspector::ObjectInspector (Composition& compositionToUse, SelectionManager& selectionToUse,
                                  InspectorServices servicesToUse)
    : composition (compositionToUse)
    , selection (selectionToUse)
    , services (servicesToUse)
{
    // The services struct holds plain pointers, so the fallback presenter is kept alive by a
    // member of this class.
    if (services.files == nullptr)
    {
        ownFilePresenter = std::make_unique<NativeInspectorFilePresenter>();
        services.files = ownFilePresenter.get();
    }
    openColourSelector = [this] (juce::Colour colour) { content.visualization().launchColourSelector (colour); };

    selection.addListener (this);
    composition.addListener (this);
    documentWatcher = std::make_unique<DocumentRemovalWatcher> (composition.getTree(), [this] (bool redirected)
                                                                { somethingLeftTheDocument (redirected); });

    addAndMakeVisible (objectSelector);

    // Passing false leaves ownership here: the viewport does not delete the content when selectTab
    // swaps in the other page.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    scrollForwarder = std::make_unique<ScrollForwarder> (&viewport);
    // Passing true also delivers the events of nested children, so the forwarder hears the mouse
    // over any control of the form.
    content.addMouseListener (scrollForwarder.get(), true);

    // The read-outs fall back to the audio engine, and stay null if that is null too. The last
    // argument yields an invalid tree for a group or the Space, which makes refreshLabels show
    // plain, free sliders there.
    modulation = std::make_unique<ModulationControls> (
        content,
        ModulationControls::Services{ composition.getUndoManager(), services.midiEngine,
                                      services.readouts != nullptr ? services.readouts
                                                                   : static_cast<const EngineReadouts*> (services.audioEngine),
                                      services.modulationPresenter },
        [this] { return multiSelection || spaceFormShown ? juce::ValueTree() : liveShownObject(); });
    onParameterMenu = [this] (juce::Component& control, const juce::Identifier& key)
    { modulation->showParameterMenu (control, key); };

    content.attachTo (this);
    wireControls();
    resetSectionStates();

    for (auto* tab : { &propertiesTab, &effectsTab })
    {
        // The tabs do not toggle themselves; a click goes through buttonClicked to selectTab,
        // which updates both so that exactly one is marked.
        tab->setClickingTogglesState (false);
        tab->addListener (this);
        addAndMakeVisible (*tab);
    }
    propertiesTab.selected = true;

    // resized sets the size of this page, so it has to exist before showSpaceForm below lays the
    // panel out.
    effectsPage = std::make_unique<EffectsTabContent> (
        EffectsTabServices{ composition, services.effectsDialogs != nullptr ? *services.effectsDialogs : nativeEffectsDialogs,
                            services.audioEngine, services.pluginManager, services.userSettings,
                            [this] (juce::ValueTree lfo, juce::Rectangle<int> area) { modulation->openLfoEditor (lfo, area); } });
    refreshMidiOutputDevices();

    // With the Space form up, the first tick stops the timer again; setShownObject restarts it
    // once an object is shown.
    startTimerHz (refreshRateHz);
    refreshObjectSelector();
    showSpaceForm();
}

ObjectInspector::~ObjectInspector()
{
    // Call-outs on the desktop first, while what they point into is still there.
    modulation->closeCallouts();
    content.attachTo (nullptr);
    content.removeMouseListener (scrollForwarder.get());
    // No posted refresh or tick may arrive once the members it would use are being torn down.
    cancelPendingUpdate();
    stopTimer();
    for (auto* slider : content.parameterSliders())
        slider->removeMouseListener (this);
    documentWatcher.reset();
    composition.removeListener (this);
    selection.removeListener (this);
    for (auto* tree : { &shownObject, &spaceTree, &objectsTree })
        if (tree->isValid())
            tree->removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void ObjectInspector::wireControls()
{
    for (int i = 0; i < numInspectorSections; ++i)
        content.header ((InspectorSection) i).onToggle = [this] { resized(); };

    content.nameEditor.onReturnKey = [this]
    {
        commitName();
        // Return ends the edit: the keys go back to the program, so the next
        // Ctrl+Z undoes the rename instead of the typing inside the box.
        content.nameEditor.giveAwayKeyboardFocus();
    };
    // Giving the focus away after Return leads here as well, so commitName can run twice for one
    // edit.
    content.nameEditor.onFocusLost = [this] { commitName(); };
    content.deleteButton.onClick = [this]
    {
        if (!updating)
            deleteObjects();
    };

    // A right click near a parameter slider's thumb opens its menu.
    for (auto* slider : content.parameterSliders())
        slider->addMouseListener (this, false);
}

// While a form is being loaded, the text in the editor comes from the document and not from the
// user, so it is not written back.
void ObjectInspector::commitName()
{
    if (!updating)
        content.nameEditor.commitTo (liveShownObject(), getUndoManager());
}

void ObjectInspector::deleteObjects()
{
    // Clearing the selection rebuilds the form at once and lets go of the
    // shown object, so what to delete is taken first.
    std::set<juce::String> victims;
    // The uuids are copied, so they stay usable after the selection is cleared. With the Space
    // form up neither branch adds one and the set stays empty.
    if (multiSelection)
    {
        for (auto& object : getSelectedObjectTrees())
            victims.insert (object[TreeKeys::uuid].toString());
    }
    else if (auto object = liveShownObject(); object.isValid())
        victims.insert (object[TreeKeys::uuid].toString());

    selection.clear();
    Space (composition.getCurrentSpace()).removeObjects (victims, SectionComponent::toggleProperty, getUndoManager());
}

// A group or the Space yields an invalid tree, so a caller gets a node only when a single object
// is shown. The check in liveShownObject may drop a stale object on the way.
juce::ValueTree ObjectInspector::getEditedObject()
{
    return multiSelection || spaceFormShown ? juce::ValueTree() : liveShownObject();
}

// If a drag raised 0.5 and 0.9 by 0.2 with values held to 1, then 0.7 and 1.0 would be stored, and
// the slider would settle at their mean of 0.85 instead of 0.9.
void ObjectInspector::groupEditEnded()
{
    // The dragged slider now shows the mean of what was stored, clamping included.
    pendingMultiSelection = true;
    triggerAsyncUpdate();
}

void ObjectInspector::askForColour (juce::Colour start)
{
    if (openColourSelector)
        openColourSelector (start);
}

//==============================================================================
void ObjectInspector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (KivrenLookAndFeel::panelBackground));
    g.setColour (juce::Colour (edgeColour));
    g.drawVerticalLine (0, 0.0f, (float) getHeight());
}

void ObjectInspector::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    // Each row takes at most the height that is left, so a low panel squeezes the lower rows
    // first: of 40 pixels the selector gets 28, the gap 6, the tabs the last 6 and the viewport
    // none.
    objectSelector.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    area.removeFromTop (juce::jmin (area.getHeight(), 6));
    auto tabs = area.removeFromTop (juce::jmin (area.getHeight(), 28));
    propertiesTab.setBounds (tabs.removeFromLeft (tabs.getWidth() / 2));
    effectsTab.setBounds (tabs);
    area.removeFromTop (juce::jmin (area.getHeight(), 8));
    viewport.setBounds (area);

    // Room for the scroll bar is kept whether or not it shows, so the form does not change width
    // when the bar appears. At most 14 pixels are kept: in a viewport 300 wide, a bar of 8 leaves
    // 292 and a bar of 18 leaves 286.
    const auto cw = juce::jmax (viewport.getWidth() - viewport.getScrollBarThickness(), viewport.getWidth() - 14, 0);
    // Only the width is imposed; the page keeps the height it has, but at least 40.
    effectsPage->setSize (cw, juce::jmax (effectsPage->getHeight(), 40));
    content.layOut (cw, spaceFormShown, multiSelection);
}

//==============================================================================
juce::ValueTree ObjectInspector::currentObjectsNode() const
{
    return composition.getCurrentSpace().getChildWithName (TreeKeys::objects);
}

// Returns the shown object only if its parent is the object list of the current Space. A removed
// ValueTree node still counts as valid and can be read, so the parent is what tells. A stale
// object is dropped on the spot, which posts a rebuild of the form, and the caller gets an invalid
// tree.
juce::ValueTree ObjectInspector::liveShownObject()
{
    if (shownObject.isValid() && shownObject.getParent() != currentObjectsNode())
        dropShownObject();
    return shownObject;
}

void ObjectInspector::dropShownObject()
{
    // The shown object left the document or the current Space: let go of it
    // at once, and rebuild the form from the selection when the loop is free.
    setShownObject ({});
    pendingSelection = true;
    triggerAsyncUpdate();
}

// An object that now sits in a Space other than the current one is still inside the document and
// passes this test; the posted refresh finds it by its parent. With redirected set, the shown
// object is dropped without looking.
void ObjectInspector::somethingLeftTheDocument (bool redirected)
{
    // Cheap: the live check only runs in the posted refresh.
    if (shownObject.isValid() && (redirected || !shownObject.isAChildOf (composition.getTree())))
        dropShownObject();
    checkCalloutsLater();
}

void ObjectInspector::checkCalloutsLater()
{
    // With no call-out open, a removal posts nothing. Otherwise the check is put off, so it judges
    // the nodes by where they ended up after a burst of edits, not by a state in between.
    if (modulation->getNumOpenCallouts() == 0)
        return;
    pendingCallouts = true;
    triggerAsyncUpdate();
}

// Changes of shownObject go through here, which keeps the listener on exactly the object shown. It
// comes off before the assignment, because assigning to a ValueTree that still has listeners
// carries them over and reports a redirection.
void ObjectInspector::setShownObject (const juce::ValueTree& tree)
{
    if (shownObject.isValid())
        shownObject.removeListener (this);
    shownObject = tree;
    content.position().forgetPathPoint();
    // timerCallback stops the timer when no single object is shown, so it is started again here.
    // One already at the right rate is left running; intervals are whole milliseconds, so 30 Hz
    // compares as 1000 / 30 = 33.
    if (shownObject.isValid())
    {
        shownObject.addListener (this);
        // Its moving values show from the next frame on.
        if (getTimerInterval() != 1000 / refreshRateHz)
            startTimerHz (refreshRateHz);
    }
}

// Passing false also forgets the tree, so later edits of that Space no longer match spaceTree in
// valueTreePropertyChanged.
void ObjectInspector::listenToSpaceTree (bool shouldListen)
{
    if (spaceTree.isValid())
        spaceTree.removeListener (this);
    if (!shouldListen)
        spaceTree = {};
    else if (spaceTree.isValid())
        spaceTree.addListener (this);
}

//==============================================================================
void ObjectInspector::selectTab (int tab)
{
    activeTab = tab;
    propertiesTab.selected = tab == 0;
    effectsTab.selected = tab == 1;
    propertiesTab.repaint();
    effectsTab.repaint();
    if (tab == 0)
        viewport.setViewedComponent (&content, false);
    else
    {
        // Selection changes pass their target to the effects page only while its tab is in front,
        // so the page catches up here when it is brought forward.
        viewport.setViewedComponent (effectsPage.get(), false);
        if (spaceFormShown)
        {
            if (spaceTree.isValid())
                effectsPage->setTargetTree (spaceTree);
        }
        else if (shownObject.isValid())
            effectsPage->setTargetTree (shownObject);
    }
    // The page just put in the viewport may still have the size of an earlier layout.
    resized();
}

//==============================================================================
void ObjectInspector::mouseDown (const juce::MouseEvent& e)
{
    // shownObject is empty for a group and for the Space, so neither has parameter menus.
    if (!e.mods.isRightButtonDown() || !shownObject.isValid())
        return;

    // Climbs from the clicked component to the first one attached to a parameter, so a click on a
    // part inside a control counts for the control. The search ends at this panel.
    for (auto* component = e.eventComponent; component != nullptr && component != this;
         component = component->getParentComponent())
    {
        const auto key = getParameterKeyFor (component);
        if (key.isNull())
            continue;
        if (auto* slider = dynamic_cast<juce::Slider*> (component))
        {
            // The event may come from a child, so its position is converted to the slider's own
            // coordinates before it is compared with the thumb. Only the horizontal distance
            // counts, and a click too far away ends the search without a menu.
            const auto x = e.getEventRelativeTo (slider).position.x;
            if (std::abs (x - (float) slider->getPositionOfValue (slider->getValue())) > (float) rightClickReach)
                return;
        }
        if (onParameterMenu)
            onParameterMenu (*component, key);
        return;
    }
}

juce::Identifier ObjectInspector::getParameterKeyFor (juce::Component* component) const
{
    auto* attachment = content.findParameterAttachment (component);
    return attachment != nullptr ? attachment->getKey() : juce::Identifier();
}

//==============================================================================
void ObjectInspector::selectionChanged()
{
    // A rename typed but not yet committed belongs to the object it was typed for.
    if (shownObject.isValid() && content.nameEditor.isRenaming())
        commitName();

    // This has to follow the commit above, which writes to the object still shown. Letting go of
    // both trees here means that whichever form comes next starts without listeners on the old
    // ones.
    setShownObject ({});
    listenToSpaceTree (false);
    multiSelection = false;
    content.multiTitle.setVisible (false);
    refreshObjectSelector();

    if (selection.getSelectedUuids().size() >= 2)
        return showMultiSelection();

    const auto primary = selection.getPrimary();
    if (primary.isNotEmpty())
    {
        spaceFormShown = false;
        auto objects = currentObjectsNode();
        // The loop is written out because the selector needs the child's index as well as the
        // child. If the current Space has no object with this uuid, control falls through to the
        // Space form.
        for (int i = 0; i < objects.getNumChildren(); ++i)
        {
            auto child = objects.getChild (i);
            if (child.getProperty (TreeKeys::uuid).toString() != primary)
                continue;
            setShownObject (child);
            objectSelector.showChosen (i);
            if (activeTab == 1)
                effectsPage->setTargetTree (shownObject);
            // Set when an object was added to the current list. The sections are reset once, for
            // the next single object shown, and before refreshFromObject lays them out.
            if (resetSectionsPending)
            {
                resetSectionStates();
                resetSectionsPending = false;
            }
            refreshFromObject();
            return;
        }
    }

    objectSelector.showChosen (-1);
    showSpaceForm();
}

void ObjectInspector::outputModeChanged (Composition&, int)
{
    // The 3D AUDIO section comes and goes with binaural output, loaded from
    // what is shown.
    if (multiSelection)
        showMultiSelection();
    else if (!spaceFormShown)
        refreshFromObject();
}

bool ObjectInspector::wants3dAudioSection() const
{
    return (multiSelection || shownObject.isValid()) && content.sectionAppliesTo (InspectorSection::audio3d, currentSelection());
}

//==============================================================================
void ObjectInspector::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The first match wins, so the order counts: a rename is caught before the shown object's
    // other keys because it also changes the selector. A direct property asks for its key alone, a
    // change in a child node for the whole form. ValueTree listeners hear the entire subtree, so
    // one edit can arrive through both objectsTree and shownObject; setting a flag twice does no
    // harm.
    if (spaceFormShown && tree == spaceTree)
        pendingSpaceForm = true;
    else if (tree.hasType (TreeKeys::spaceObject) && property == TreeKeys::name)
        pendingSelector = pendingObject = true;
    else if (tree == shownObject)
        pendingKeys.insert (property);
    else if (shownObject.isValid() && tree.isAChildOf (shownObject))
        pendingObject = true;
    else if (multiSelection && tree.hasType (TreeKeys::spaceObject)
             && selection.isSelected (tree.getProperty (TreeKeys::uuid).toString()))
        pendingMultiSelection = true; // a canvas drag, an undo: the form shows what is stored now
    else
        return; // another object's edit changes nothing shown here
    triggerAsyncUpdate();
}

void ObjectInspector::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Undoing a deletion adds the object back and comes through here too, so it also resets the
    // sections.
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        resetSectionsPending = true;
        pendingSelector = true;
    }
    else if (parent == shownObject && isModulationChild (child))
        pendingModulation = true;
    else if (parent == shownObject && child.hasType (TreeKeys::pathPoint))
        pendingObject = true;
    else
        return;
    triggerAsyncUpdate();
}

void ObjectInspector::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == objectsTree && child.hasType (TreeKeys::spaceObject))
    {
        // The object is dropped at once and not in the posted refresh, so no edit made in between
        // reaches a node that has left the document.
        if (child == shownObject)
            dropShownObject();
        pendingSelector = true;
    }
    else if (parent == shownObject && isModulationChild (child))
        pendingModulation = true;
    else if (parent == shownObject && child.hasType (TreeKeys::pathPoint))
        pendingObject = true;
    else
        return;
    triggerAsyncUpdate();
}

void ObjectInspector::handleAsyncUpdate()
{
    // Gathered since the last delivery: a burst of edits is one reload.
    const auto selectionDue = std::exchange (pendingSelection, false);
    // The flags are taken and cleared before any work is done, so a request raised by the work
    // below waits for the next delivery instead of being wiped out.
    const auto selectorDue = std::exchange (pendingSelector, false);
    auto objectDue = std::exchange (pendingObject, false);
    const auto spaceFormDue = std::exchange (pendingSpaceForm, false);
    const auto modulationDue = std::exchange (pendingModulation, false);
    const auto multiSelectionDue = std::exchange (pendingMultiSelection, false);
    const auto keys = std::exchange (pendingKeys, {});

    // Call-outs come first because the early returns below would skip them, and their flag is
    // already cleared.
    if (std::exchange (pendingCallouts, false))
        modulation->closeCalloutsOutside (composition.getTree());

    // Choosing the form anew reloads the selector, the values and the labels, so the other
    // requests taken above can be let go.
    if (selectionDue)
        return selectionChanged();
    if (shownObject.isValid() && !liveShownObject().isValid())
        return; // the drop has asked for a full refresh

    if (selectorDue)
        refreshObjectSelector();
    // Reloading single keys is the cheap path, and it is skipped when the whole form is due
    // anyway. A false result from reloadKeys turns the request into a full reload.
    if (!keys.empty() && !objectDue)
    {
        const juce::ScopedValueSetter<bool> loading (updating, true);
        objectDue = !content.reloadKeys (keys, shownObject);
    }
    if (objectDue)
        refreshFromObject();
    if (spaceFormDue)
        refreshSpaceForm();
    if (modulationDue)
        refreshModulationLabels();
    // If the form has changed since this was asked for, loadMultiSelection returns without doing
    // anything.
    if (multiSelectionDue)
        loadMultiSelection();
}

void ObjectInspector::timerCallback()
{
    // Only one object's moving values are shown. With none shown there is
    // nothing to look at until one is (setShownObject starts the timer again),
    // so an idle program is not woken for it.
    const auto showing = shownObject.isValid() && !spaceFormShown && !multiSelection;
    if (!showing)
    {
        stopTimer();
        return;
    }

    modulation->getDisplay().poll (shownObject);
}

void ObjectInspector::refreshModulationLabels()
{
    // For a group this works on an invalid tree and enables all labelled sliders, so the group's
    // own setting has to be applied afterwards.
    modulation->refreshLabels();
    if (multiSelection)
        content.setEditsOneObject (false);
}

//==============================================================================
void ObjectInspector::buttonClicked (juce::Button* button)
{
    if (button == &propertiesTab || button == &effectsTab)
        selectTab (button == &propertiesTab ? 0 : 1);
}

//==============================================================================
// Forms: each section says whether it belongs on the form; everything is
// loaded without notification, so loading never writes to the document.
InspectorSelection ObjectInspector::currentSelection() const
{
    // Reads the mode flags, so a caller has to set multiSelection and spaceFormShown before asking
    // for the form that goes with them. An object without a type gives -1.
    InspectorSelection shown;
    shown.binaural = composition.getOutputMode() == (int) OutputMode::Binaural;
    if (spaceFormShown)
        shown.kind = InspectorSelection::Kind::space;
    else if (multiSelection)
        shown.kind = InspectorSelection::Kind::group;
    else
    {
        shown.kind = InspectorSelection::Kind::oneObject;
        shown.objectType = (int) shownObject.getProperty (TreeKeys::type, -1);
    }
    return shown;
}

void ObjectInspector::refreshFromObject()
{
    // If the object has left the Space, this call has already dropped it and posted a rebuild, so
    // there is nothing to load.
    auto object = liveShownObject();
    if (!object.isValid())
        return;

    const juce::ScopedValueSetter<bool> loading (updating, true);
    multiSelection = spaceFormShown = false;
    content.nameEditor.load (object);
    content.showFormFor (currentSelection());
    content.load (object);
    // Comes after the load, which works from the stored values: bound sliders are then greyed, and
    // the next poll moves them to the value their axis gives.
    refreshModulationLabels();
    content.setEnabled (true);
    resized();
}

void ObjectInspector::showMultiSelection()
{
    multiSelection = true;
    spaceFormShown = false;
    const juce::ScopedValueSetter<bool> loading (updating, true);

    content.showFormFor (currentSelection());
    objectSelector.showChosen (-1);
    // One object's axis bindings must not grey the sliders that edit them all,
    // nor its last LFO or gravity stay drawn on them.
    refreshModulationLabels();
    modulation->getDisplay().clearMarkers();
    loadMultiSelection();
    content.setEnabled (true);
    resized();
}

void ObjectInspector::loadMultiSelection()
{
    // A posted refresh can arrive after the selection has gone back to one object or to none.
    if (!multiSelection)
        return;
    // The setter puts back the value it found, so when showMultiSelection calls this the flag
    // stays raised until the outer load is done too.
    const juce::ScopedValueSetter<bool> loading (updating, true);
    content.multiTitle.setText ("(" + juce::String ((int) selection.getSelectedUuids().size()) + " selected)",
                                juce::dontSendNotification);

    // The sliders that move every object show the mean, a switch is on when it
    // is on for every object, the swatch shows the colour they share.
    if (const auto trees = getSelectedObjectTrees(); !trees.empty())
        content.loadGroup (trees);
}

void ObjectInspector::showSpaceForm()
{
    spaceFormShown = true;
    {
        const juce::ScopedValueSetter<bool> loading (updating, true);
        content.showFormFor (currentSelection());
    }
    refreshObjectSelector();

    // The listener comes off the old Space before spaceTree is assigned. Without a current Space
    // the form is still laid out, but nothing is loaded into it.
    listenToSpaceTree (false);
    spaceTree = composition.getCurrentSpace();
    if (spaceTree.isValid())
    {
        spaceTree.addListener (this);
        if (activeTab == 1)
            effectsPage->setTargetTree (spaceTree);
        refreshSpaceForm();
    }
    content.setEnabled (true);
    resized();
}

void ObjectInspector::refreshSpaceForm()
{
    if (!spaceFormShown || !spaceTree.isValid())
        return;
    const juce::ScopedValueSetter<bool> loading (updating, true);
    content.load (spaceTree);
}

void ObjectInspector::resetSectionStates() { content.resetSectionStates(); }

// Besides filling the list, this moves the listener to the object list of the current Space, so
// that edits are heard from there after a switch. Entries are expected in child order, since
// selectionChanged picks one by its child index.
void ObjectInspector::refreshObjectSelector()
{
    if (objectsTree.isValid())
        objectsTree.removeListener (this);
    objectsTree = currentObjectsNode();
    if (objectsTree.isValid())
        objectsTree.addListener (this);
    objectSelector.list (objectsTree);
}

void ObjectInspector::refreshMidiOutputDevices() { content.midiOutput().readDevices(); }

bool ObjectInspector::isAxisBound (const juce::Identifier& key) const
{
    return ModulationEdits::findAxisBinding (shownObject, key).isValid();
}

std::vector<juce::ValueTree> ObjectInspector::getSelectedObjectTrees() const
{
    std::vector<juce::ValueTree> trees;
    auto objects = currentObjectsNode();
    for (const auto& uuid : selection.getSelectedUuids())
    {
        // A selected uuid with no object in the current Space is skipped, so the result can be
        // shorter than the selection, or empty. Its order is that of the selection, not of the
        // document.
        auto tree = objects.getChildWithProperty (TreeKeys::uuid, uuid);
        if (tree.isValid() && tree.hasType (TreeKeys::spaceObject))
            trees.push_back (tree);
    }
    return trees;
}
