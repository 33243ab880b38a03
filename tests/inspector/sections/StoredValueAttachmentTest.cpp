/*
 * Checks the attachments that tie sliders, a toggle button and combo box to properties of a value
 * tree. A test builds a control and its attachment, gives the attachment a host, then either loads
 * from a tree and reads the control, or moves the control and reads the tree. The host supplies
 * the edited object or group and the undo manager, so what a control writes can be counted and
 * reverted through that one undo stack. The order inside a test matters, because later undo checks
 * rely on the steps left by earlier edits.
 */
#include "inspector/sections/StoredValueAttachment.h"
#include "inspector/ModulationControls.h"
#include "inspector/sections/InspectorSectionHost.h"
#include "inspector/sections/StoredChoiceAttachment.h"
#include "inspector/sections/StoredSwitchAttachment.h"
#include "model/SelectionManager.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Edits one tree, or a group of trees, through an undo manager.
class OneTreeHost : public InspectorSectionHost
{
public:
    // Hands out a non-const manager from a const getter, which is why the member is mutable.
    juce::UndoManager* getUndoManager() const override { return &undo; }
    // With a group set there is no single edited object, so an invalid tree is returned and a
    // write has to go through getGroup().
    juce::ValueTree getEditedObject() override { return group.empty() ? object : juce::ValueTree(); }
    bool isEditingGroup() const override { return !group.empty(); }
    std::vector<juce::ValueTree> getGroup() const override { return group; }
    juce::ValueTree getEditedSpace() const override { return {}; }
    bool isLoading() const override { return false; }
    // A default boundKey is a null identifier and matches no real property name, so nothing counts
    // as axis-driven until a test sets it.
    bool isAxisBound (const juce::Identifier& key) const override { return key == boundKey; }
    SelectionManager& getSelection() override { return selection; }
    AudioEngine* getAudioEngine() override { return nullptr; }
    MidiEngine* getMidiEngine() override { return nullptr; }
    InspectorFilePresenter& getFiles() override { return *files; }
    ModulationControls& getModulationControls() override { return *modulation; }
    void sectionLayoutChanged() override {}
    void groupEditEnded() override { ++groupEditsEnded; }
    void askForColour (juce::Colour) override {}

    mutable juce::UndoManager undo;
    juce::ValueTree object{ "OBJECT" };
    std::vector<juce::ValueTree> group;
    juce::Identifier boundKey;
    int groupEditsEnded = 0;
    SelectionManager selection;
    InspectorFilePresenter* files = nullptr;
    ModulationControls* modulation = nullptr;
};

using Storage = StoredValueAttachment::Storage;
// Has no row in the sound parameter table, so the range and default passed to the constructor
// apply.
const juce::Identifier unlistedKey{ "unlistedForTest" };

TEST (StoredValueAttachment, TheSoundParameterTableDecidesRangeAndDefaultAndTheSectionOnlyTheRest)
{
    juce::Slider listed, unlisted, percent;
    // A fallback that contradicts the table loses to it.
    StoredValueAttachment gain (listed, TreeKeys::gain, { 5.0, 9.0, 7.0 }, 0.01, Storage::singlePrecision);
    StoredValueAttachment other (unlisted, unlistedKey, { 0.2, 0.8, 0.4 }, 0.1, Storage::doublePrecision);
    // The last argument scales storage to display: 0 to 1 is shown as 0 to 100, so the default 0.5
    // reads 50 and a stored 0.25 reads 25.
    StoredValueAttachment shown (percent, unlistedKey, { 0.0, 1.0, 0.5 }, 1.0, Storage::singlePrecision, 100.0);

    const auto* row = SoundParameters::find (TreeKeys::gain);
    ASSERT_NE (row, nullptr);
    EXPECT_DOUBLE_EQ (listed.getMinimum(), row->minimum);
    EXPECT_DOUBLE_EQ (listed.getMaximum(), row->maximum);
    EXPECT_DOUBLE_EQ (listed.getValue(), row->defaultValue);
    EXPECT_DOUBLE_EQ (unlisted.getMinimum(), 0.2);
    EXPECT_DOUBLE_EQ (unlisted.getMaximum(), 0.8);
    EXPECT_DOUBLE_EQ (unlisted.getValue(), 0.4);
    EXPECT_DOUBLE_EQ (unlisted.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (percent.getMaximum(), 100.0);
    EXPECT_DOUBLE_EQ (percent.getValue(), 50.0);

    // Loading shows the stored value, or what the table says is read when it
    // is absent (a stored object without a gain is silent, though a new one
    // gets 1), and writes nothing.
    OneTreeHost host;
    // The ranges and defaults checked so far were in place before a host was set. Loading comes
    // after it, since the host answers whether an axis drives the key.
    for (auto* attachment : { &gain, &other, &shown })
        attachment->setHost (&host);
    host.object.setProperty (unlistedKey, 0.25, nullptr);
    gain.load (host.object);
    shown.load (host.object);
    EXPECT_DOUBLE_EQ (listed.getValue(), row->shownWhenAbsent);
    EXPECT_DOUBLE_EQ (listed.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (percent.getValue(), 25.0);
    EXPECT_FALSE (host.object.hasProperty (TreeKeys::gain));
    EXPECT_FALSE (host.undo.canUndo());

    // A value an axis drives is left to the axis.
    host.boundKey = unlistedKey;
    // If the load were not skipped for a bound key, the slider would jump to 75 instead of keeping
    // the 25 from the previous load.
    host.object.setProperty (unlistedKey, 0.75, nullptr);
    shown.load (host.object);
    EXPECT_DOUBLE_EQ (percent.getValue(), 25.0);
}

TEST (StoredValueAttachment, OneDragIsOneUndoStepOverOneObjectOrAGroup)
{
    OneTreeHost host;
    juce::Slider slider, other;
    StoredValueAttachment gain (slider, TreeKeys::gain, { 0.0, 2.0, 1.0 }, 0.01, Storage::singlePrecision);
    StoredValueAttachment density (other, TreeKeys::grainDensity, { 1.0, 64.0, 8.0 }, 1.0, Storage::wholeNumber);
    gain.setHost (&host);
    density.setHost (&host);
    gain.editsGroup = true;
    host.object.setProperty (TreeKeys::gain, 1.0, nullptr);

    {
        // Sends the drag start now and the drag end when the scope closes, so the four values in
        // between belong to one gesture and have to end up as one undo step.
        const juce::Slider::ScopedDragNotification drag (slider);
        for (auto value : { 1.1, 1.3, 0.7, 0.4 })
            slider.setValue (value, juce::sendNotificationSync);
    }
    // Single precision storage rounds 0.4 to the nearest float before it is kept as a double, so
    // an exact comparison with 0.4 would fail.
    EXPECT_EQ (host.object[TreeKeys::gain], juce::var ((double) 0.4f));
    EXPECT_EQ (host.undo.getUndoDescription(), "Adjust Parameter");
    {
        const juce::Slider::ScopedDragNotification drag (other);
        other.setValue (17.0, juce::sendNotificationSync);
    }
    EXPECT_TRUE (host.object[TreeKeys::grainDensity].isInt());
    // The density was absent before its drag, so undoing removes the property again rather than
    // storing a default. The next undo reverts the whole gain drag, straight from 0.4 to 1.0.
    host.undo.undo();
    EXPECT_FALSE (host.object.hasProperty (TreeKeys::grainDensity));
    host.undo.undo();
    EXPECT_EQ (host.object[TreeKeys::gain], juce::var (1.0));
    EXPECT_FALSE (host.undo.canUndo());

    // Over a group each object moves by the drag's amount, within the range;
    // a slider that edits one object only writes nothing.
    juce::ValueTree a ("OBJECT"), b ("OBJECT");
    a.setProperty (TreeKeys::gain, 0.5, nullptr);
    b.setProperty (TreeKeys::gain, 1.8, nullptr);
    host.group = { a, b };
    gain.loadMean (host.group);
    // The slider shows the group's mean, (0.5 + 1.8) / 2 = 1.15, and the drag's amount is measured
    // from there.
    EXPECT_NEAR (slider.getValue(), 1.15, 1e-9);
    {
        // Held in an optional so the drag can be ended by hand after the checks that need it still
        // running.
        std::optional<juce::Slider::ScopedDragNotification> drag;
        drag.emplace (slider);
        slider.setValue (1.45, juce::sendNotificationSync);
        slider.setValue (1.65, juce::sendNotificationSync);
        EXPECT_TRUE (gain.isDraggingGroup());
        // With the drag applied the objects hold 1.0 and 2.0, whose mean is 1.5, so a refresh that
        // moved the slider would show up as a value other than 1.65.
        gain.loadMean (host.group); // a refresh while dragging leaves the slider under the mouse
        EXPECT_DOUBLE_EQ (slider.getValue(), 1.65);
        drag.reset();
    }
    // The drag travels from 1.15 to 1.65, an amount of 0.5. The first object goes from 0.5 to 1.0,
    // while the second would reach 2.3 and stops at the maximum of 2.0.
    EXPECT_NEAR ((double) a[TreeKeys::gain], 1.0, 1e-6);
    EXPECT_EQ (b[TreeKeys::gain], juce::var (2.0));
    // Two value changes in one drag end one group edit, and the earlier drags on a single object
    // added nothing to the count.
    EXPECT_EQ (host.groupEditsEnded, 1);
    {
        const juce::Slider::ScopedDragNotification drag (other);
        other.setValue (30.0, juce::sendNotificationSync);
    }
    EXPECT_FALSE (a.hasProperty (TreeKeys::grainDensity));
    EXPECT_FALSE (b.hasProperty (TreeKeys::grainDensity));
    // One step restores both objects. Nothing is left after it, so the density drag over the group
    // added no step of its own.
    host.undo.undo();
    EXPECT_FALSE (host.undo.canUndo());
    EXPECT_EQ (a[TreeKeys::gain], juce::var (0.5));
    // Undo brings back the stored value itself; taking 0.5 off the clamped 2.0 would give 1.5.
    EXPECT_EQ (b[TreeKeys::gain], juce::var (1.8));
}

// A switch and a choice bound to stored values: loading shows what is stored
// (or what is shown when absent) and writes nothing; a click or a choice is
// one named step on the edited object, a switch over a group sets each object
// that keeps it.
TEST (StoredValueAttachment, SwitchesAndChoicesLoadWithoutWritingAndWriteOneStepEach)
{
    OneTreeHost host;
    juce::ToggleButton loop;
    juce::ComboBox cc;
    cc.addItem ("Off", 1);
    // Item ids are the controller number plus 2, because a combo box reserves id 0 for no
    // selection and id 1 is taken by "Off".
    for (int i = 0; i < 128; ++i)
        cc.addItem ("CC " + juce::String (i), i + 2);
    StoredSwitchAttachment looping (loop, TreeKeys::looping, true);
    // An absent property is shown as -1, and the offset 2 turns a value into an item id: -1 gives
    // 1, "Off", and 7 gives 9, "CC 7".
    StoredChoiceAttachment controller (cc, TreeKeys::midiOutCCX, -1, 2);
    looping.setHost (&host);
    controller.setHost (&host);

    looping.load (host.object);
    controller.load (host.object);
    EXPECT_TRUE (loop.getToggleState());
    EXPECT_EQ (cc.getText(), "Off");
    // Both values differ from what is shown when absent, so the second load has to change both
    // controls.
    host.object.setProperty (TreeKeys::midiOutCCX, 7, nullptr);
    host.object.setProperty (TreeKeys::looping, false, nullptr);
    // A deep copy is needed here, since a plain ValueTree copy would refer to the same data and
    // follow later edits.
    const auto stored = host.object.createCopy();
    looping.load (host.object);
    controller.load (host.object);
    EXPECT_FALSE (loop.getToggleState());
    EXPECT_EQ (cc.getText(), "CC 7");
    EXPECT_TRUE (host.object.isEquivalentTo (stored));
    EXPECT_FALSE (host.undo.canUndo());

    // A click: the button toggles, then tells.
    loop.setToggleState (true, juce::dontSendNotification);
    // Called by hand because the state was set without a notification.
    loop.onClick();
    EXPECT_TRUE ((bool) host.object[TreeKeys::looping]);
    EXPECT_EQ (host.undo.getUndoDescription(), "Toggle Property");
    cc.setSelectedId (1, juce::sendNotificationSync);
    // Choosing "Off" stores -1, id 1 less the offset 2, and does not remove the property.
    EXPECT_EQ ((int) host.object[TreeKeys::midiOutCCX], -1);
    EXPECT_EQ (host.undo.getUndoDescription(), "Change Property");
    host.undo.undo();
    EXPECT_EQ ((int) host.object[TreeKeys::midiOutCCX], 7);
    host.undo.undo();
    EXPECT_TRUE (host.object.isEquivalentTo (stored));

    // Over a group, a switch that edits all sets those that keep it.
    juce::ToggleButton mute;
    StoredSwitchAttachment muted (mute, TreeKeys::muted, false);
    muted.setHost (&host);
    muted.editsGroup = true;
    // Leaves the third object out of both the shown state and the write.
    muted.isKeptBy = [] (const juce::ValueTree& object) { return !object.hasProperty ("isPath"); };
    juce::ValueTree a ("A"), b ("B"), path ("P");
    path.setProperty ("isPath", true, nullptr);
    a.setProperty (TreeKeys::muted, true, nullptr);
    host.group = { a, b, path };
    muted.loadGroup (host.group);
    // The second object has no muted property yet and counts as off, the value given for an absent
    // one.
    EXPECT_FALSE (mute.getToggleState()) << "on only when on for every object that keeps it";
    b.setProperty (TreeKeys::muted, true, nullptr);
    muted.loadGroup (host.group);
    // On although the third object has no muted property, since it does not keep the switch and
    // has no say.
    EXPECT_TRUE (mute.getToggleState());
    mute.setToggleState (false, juce::dontSendNotification);
    mute.onClick();
    EXPECT_FALSE ((bool) a[TreeKeys::muted]);
    EXPECT_FALSE ((bool) b[TreeKeys::muted]);
    // The excluded object does not even receive an explicit false.
    EXPECT_FALSE (path.hasProperty (TreeKeys::muted));
}
} // namespace
