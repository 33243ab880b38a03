/*
 * Fills the inspector's controls from the document in one of three layouts: a single object, a
 * multi-selection or the current space. Values are loaded while a ScopedValueSetter holds
 * owner.updating true, which makes InspectorEditWriter ignore the changes; nested loads are fine,
 * as each setter restores the value it found. The multiSelection and spaceFormShown flags set here
 * also decide where the writer sends later edits, so they have to match the layout on screen.
 * Small changes can go through reloadKeys, which returns false when the whole form has to be
 * loaded instead.
 */
#include "inspector/InspectorFormLoader.h"

#include "inspector/ObjectInspector.h"
#include "model/ModelTypes.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

InspectorFormLoader::InspectorFormLoader (ObjectInspector& ownerToUse)
    : owner (ownerToUse)
{
}

// The two lists together give each named section a starting state, the first closed and the second
// open. A section left out of both would keep the state it had.
void InspectorFormLoader::resetSectionStates()
{
    using S = InspectorSection;
    for (auto section : { S::spatial, S::visualization, S::audio3d, S::path, S::midiOutput })
        owner.content.header (section).collapsed = true;
    for (auto section : { S::position, S::level, S::sound, S::sequencer, S::grainCloud, S::pathPoints })
        owner.content.header (section).collapsed = false;
    // The flags were set directly, so the headers are asked to redraw here.
    for (int i = 0; i < numInspectorSections; ++i)
        owner.content.header ((InspectorSection) i).repaint();
}

void InspectorFormLoader::refreshObjectSelector()
{
    // Listeners are held by the ValueTree handle and not by the node. Detaching first keeps the
    // inspector from being told that the handle was redirected when it is assigned below.
    if (owner.objectsTree.isValid())
        owner.objectsTree.removeListener (&owner);

    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    const auto rememberedId = owner.objectSelector.getSelectedId();
    owner.objectSelector.clear (juce::dontSendNotification);

    owner.objectsTree = owner.currentObjectsNode();
    if (owner.objectsTree.isValid())
    {
        owner.objectsTree.addListener (&owner);
        for (int i = 0; i < owner.objectsTree.getNumChildren(); ++i)
        {
            auto child = owner.objectsTree.getChild (i);
            if (!child.hasType (TreeKeys::spaceObject))
                continue;
            const auto name = ShownName::of (child.getProperty (TreeKeys::name).toString());
            // The id is the child's index plus one, because 0 means no selection. Children of
            // other types are skipped but still counted: if child 1 is skipped, children 0 and 2
            // get ids 1 and 3.
            owner.objectSelector.addItem (name.isEmpty() ? juce::String ("Untitled") : name, i + 1);
        }
    }

    if (rememberedId > 0 && owner.objectSelector.getNumItems() >= rememberedId)
        owner.objectSelector.setSelectedId (rememberedId, juce::dontSendNotification);
}

// Looks through the direct children of the shown object for a binding that names this property.
// With no object shown there is nothing to go through and the answer is false.
bool InspectorFormLoader::isAxisBound (const juce::Identifier& key) const
{
    for (const auto& child : owner.shownObject)
        if (child.hasType (TreeKeys::axisBinding) && child.getProperty (TreeKeys::bindParam).toString() == key.toString())
            return true;
    return false;
}

void InspectorFormLoader::refreshFromObject()
{
    // Without a live object the form stays as it is, flags included.
    auto object = owner.liveShownObject();
    if (!object.isValid())
        return;

    using S = InspectorSection;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;
    owner.multiSelection = false;
    c.multiTitle.setVisible (false);
    owner.spaceFormShown = false;

    c.setSpaceFormShown (false);
    c.setNameRowShown (true);
    // These are the sections common to most objects. The ones that depend on the type are settled
    // further down, once the type has been read.
    for (auto section : { S::position, S::level, S::spatial, S::visualization, S::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (S::audio3d, owner.wants3dAudioSection());
    c.deleteButton.setVisible (true);
    setSingleObjectControlsActive (true);

    // A rename being typed is left alone until it is committed, also when the
    // editor has just lost focus and its commit is still on its way.
    const auto typing = c.nameEditor.hasKeyboardFocus (true) || c.nameEditor.getText() != owner.loadedName;
    // Text being typed is kept only while the same object stays shown: with "Kick" loaded and
    // "Kick 2" in the editor, a reload of that object leaves "Kick 2" alone. Another object
    // replaces it at once, and nameLoadedFor changes with it so that commitName knows whose name
    // the editor holds.
    if (owner.nameLoadedFor != object || !typing)
    {
        owner.loadedName = ShownName::of (object.getProperty (TreeKeys::name).toString());
        owner.nameLoadedFor = object;
        c.nameEditor.setText (owner.loadedName, false);
    }

    const auto type = (int) object.getProperty (TreeKeys::type, 0);
    const auto isPath = type == (int) ObjectType::Path;
    // For a path the position sliders follow the selected point, so the selection's index is
    // passed along with the object.
    if (isPath)
        c.position().loadPathPoint (object, owner.selection.getSelectedPathPoint());
    else
        c.position().load (object);

    c.level().load (object);
    c.spatial().load (object);
    c.audio3d().load (object);
    owner.refreshModulationLabels();
    c.visualization().load (object);

    c.setSectionShown (S::sound, type == (int) ObjectType::WaveLooper);
    if (type == (int) ObjectType::StepSequencer)
        c.sequencer().loadStepCount (object);
    c.setSectionShown (S::sequencer, type == (int) ObjectType::StepSequencer);
    c.setSectionShown (S::grainCloud, type == (int) ObjectType::Granular);
    c.setSectionShown (S::pathPoints, isPath);
    c.setSectionShown (S::path, !isPath);

    // The common sections were switched on above for every type, so a path has to switch some of
    // them off again.
    if (isPath)
    {
        // A path has no sound: only its points, its look and its name.
        for (auto section : { S::level, S::spatial, S::midiOutput })
            c.setSectionShown (section, false);
        c.pathPoints().load (object);
    }
    else
    {
        c.path().load (object);
        if (type == (int) ObjectType::WaveLooper)
            c.sound().load (object);
        else if (type == (int) ObjectType::StepSequencer)
            c.sequencer().load (object);
        else if (type == (int) ObjectType::Granular)
            c.grainCloud().load (object);
        c.midiOutput().load (object);
    }

    c.setEnabled (true);
    // Laid out last, when it is settled which sections are visible.
    owner.resized();
}

// All or nothing: attachments are collected first and loaded only when every key has one. On false
// no control has been touched, and the caller has to reload the form.
bool InspectorFormLoader::reloadKeys (const std::set<juce::Identifier>& keys)
{
    // A change of one slider's value (a drag, an undo of it) reloads that
    // slider only; anything else reloads the form.
    std::vector<StoredValueAttachment*> toLoad;
    for (auto& key : keys)
    {
        // The sliders then show a point's position, so loading the object's own value into them
        // would be wrong.
        if (key == TreeKeys::posX || key == TreeKeys::posY || key == TreeKeys::posZ)
            if (owner.content.position().isShowingPathPoint())
                return false;
        auto* attachment = owner.content.findLoadableAttachment (key);
        if (attachment == nullptr)
            return false;
        toLoad.push_back (attachment);
    }

    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    for (auto* attachment : toLoad)
        attachment->load (owner.shownObject);
    return true;
}

void InspectorFormLoader::showMultiSelection()
{
    using S = InspectorSection;
    // Set before the helpers run, since loadMultiSelection returns at once without it.
    owner.multiSelection = true;
    owner.spaceFormShown = false;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;

    c.setSpaceFormShown (false);
    for (auto section : { S::position, S::level, S::spatial, S::visualization, S::midiOutput })
        c.setSectionShown (section, true);
    c.setSectionShown (S::audio3d, owner.wants3dAudioSection());
    for (auto section : { S::sound, S::sequencer, S::grainCloud, S::pathPoints, S::path })
        c.setSectionShown (section, false);
    c.deleteButton.setVisible (true);
    c.setNameRowShown (false);
    c.multiTitle.setVisible (true);

    // Id 0 leaves the selector without a chosen item, as no single object stands for the group.
    owner.objectSelector.setSelectedId (0, juce::dontSendNotification);
    // One object's axis bindings must not grey the sliders that edit them all,
    // nor its last LFO or gravity stay drawn on them.
    owner.refreshModulationLabels();
    owner.modulation->getDisplay().clearMarkers();
    // Undone by refreshFromObject, which passes true when a single object is shown again.
    setSingleObjectControlsActive (false);
    loadMultiSelection();
    c.setEnabled (true);
    owner.resized();
}

// Can also be called alone to refresh the values while a group is shown; in the other layouts it
// does nothing.
void InspectorFormLoader::loadMultiSelection()
{
    if (!owner.multiSelection)
        return;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    auto& c = owner.content;

    // Counts the selected uuids and not the trees, so the title is up to date even when no tree is
    // found and the sections are left alone.
    c.multiTitle.setText ("(" + juce::String ((int) owner.selection.getSelectedUuids().size()) + " selected)",
                          juce::dontSendNotification);

    const auto trees = owner.getSelectedObjectTrees();
    if (trees.empty())
        return;

    // The sliders that move every object show the mean, a switch is on when it
    // is on for every object, the swatch shows the colour they share.
    for (int i = 0; i < numInspectorSections; ++i)
        c.section ((InspectorSection) i).loadGroup (trees);
}

void InspectorFormLoader::setSingleObjectControlsActive (bool active)
{
    for (int i = 0; i < numInspectorSections; ++i)
        owner.content.section ((InspectorSection) i).setEditsOneObject (active);
}

void InspectorFormLoader::showSpaceForm()
{
    owner.spaceFormShown = true;
    auto& c = owner.content;
    {
        // The inner scope ends the loading state before the selector is refreshed, which sets it
        // again for itself.
        const juce::ScopedValueSetter<bool> loading (owner.updating, true);
        c.setNameRowShown (false);
        for (int i = 0; i < numInspectorSections; ++i)
            c.setSectionShown ((InspectorSection) i, false);
        c.deleteButton.setVisible (false);
        c.setSpaceFormShown (true);
    }
    refreshObjectSelector();

    // The old space is let go before spaceTree is assigned, and the new one is listened to only if
    // it is valid.
    owner.listenToSpaceTree (false);
    owner.spaceTree = owner.composition.getCurrentSpace();
    if (owner.spaceTree.isValid())
    {
        owner.spaceTree.addListener (&owner);
        // Tab 1 is the effects page. It is pointed at the space only while it is the open tab.
        if (owner.activeTab == 1)
            owner.effectsPage->setTargetTree (owner.spaceTree);
        refreshSpaceForm();
    }
    c.setEnabled (true);
    owner.resized();
}

// Does nothing unless the space form is shown with a valid space, so a change of the space cannot
// load values into another layout.
void InspectorFormLoader::refreshSpaceForm()
{
    if (!owner.spaceFormShown || !owner.spaceTree.isValid())
        return;
    const juce::ScopedValueSetter<bool> loading (owner.updating, true);
    owner.content.spaceBackground().load (owner.spaceTree);
}
