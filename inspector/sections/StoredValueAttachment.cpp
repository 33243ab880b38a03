/*
 * Converts between a slider's display units and a stored number, multiplying by displayScale on
 * load and dividing on edit. A drag runs through three callbacks in order: the start opens the
 * undo step and records the group's values, each change writes, and the end drops the record.
 * Outside such a drag the group list is empty, so a value change over several objects writes
 * nothing.
 */
#include "inspector/sections/StoredValueAttachment.h"

#include "inspector/sections/InspectorSectionHost.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

// The 0 to 1 range is a placeholder that the constructor below replaces with the table's row.
StoredValueAttachment::StoredValueAttachment (juce::Slider& sliderToUse, const juce::Identifier& keyToUse, double step,
                                              Storage storageToUse, double scale)
    : StoredValueAttachment (sliderToUse, keyToUse, OwnRange{ 0.0, 1.0, 0.0 }, step, storageToUse, scale)
{
    // Only a key of the table may leave its numbers out.
    jassert (SoundParameters::find (key) != nullptr);
}

StoredValueAttachment::StoredValueAttachment (juce::Slider& sliderToUse, const juce::Identifier& keyToUse, OwnRange range,
                                              double step, Storage storageToUse, double scale)
    : slider (sliderToUse)
    , sliderWhileThere (&sliderToUse)
    , key (keyToUse)
    , storage (storageToUse)
    , displayScale (scale)
{
    // The table's row, where the key has one, so the slider spans what the engine keeps.
    // A node that does not store the key shows what the table says is read
    // then (a stored object without a gain is silent), not a new object's value.
    absentValue = range.defaultValue;
    if (const auto* row = SoundParameters::find (key))
    {
        range = { row->minimum, row->maximum, row->defaultValue };
        absentValue = row->shownWhenAbsent;
    }
    defaultValue = range.defaultValue;

    // The limits are scaled but the step is not, so step is given in display units: a range of 0
    // to 1 with scale 100 gives a slider from 0 to 100.
    slider.setRange (range.minimum * displayScale, range.maximum * displayScale, step);
    slider.setValue (defaultValue * displayScale, juce::dontSendNotification);
    slider.addListener (this);
}

StoredValueAttachment::~StoredValueAttachment()
{
    // The slider may be destroyed first; the safe pointer is then null, while the plain reference
    // would dangle.
    if (auto* stillThere = sliderWhileThere.getComponent())
        stillThere->removeListener (this);
}

void StoredValueAttachment::load (const juce::ValueTree& tree)
{
    // A value driven by an axis is not overwritten by the stored one.
    if (host != nullptr && host->isAxisBound (key))
        return;
    slider.setValue ((double) tree.getProperty (key, absentValue) * displayScale, juce::dontSendNotification);
}

bool StoredValueAttachment::isKeptBy (const juce::ValueTree& object) const
{
    const auto* row = SoundParameters::find (key);
    // An object without a type is looked up as type -1.
    return row == nullptr || !SoundParameters::isObjectValue (*row)
           || SoundParameters::isKeptBy (*row, (int) object.getProperty (TreeKeys::type, -1));
}

void StoredValueAttachment::loadMean (const std::vector<juce::ValueTree>& trees)
{
    // The writes of a group drag change the very values averaged here, and a reload would pull the
    // slider from under the mouse.
    if (draggingGroup)
        return;
    double sum = 0.0;
    int count = 0;
    for (auto& tree : trees)
    {
        if (isKeptBy (tree))
        {
            sum += (double) tree.getProperty (key, 0.0);
            ++count;
        }
    }
    if (count > 0)
        slider.setValue (sum / (double) count * displayScale, juce::dontSendNotification);
}

void StoredValueAttachment::store (juce::ValueTree tree, double value) const
{
    auto* undo = host != nullptr ? host->getUndoManager() : nullptr;
    switch (storage)
    {
        case Storage::singlePrecision:
            // The round trip through float drops the digits that single precision cannot hold, so
            // the tree has the same number a float reader gets.
            tree.setProperty (key, (double) (float) value, undo);
            break;
        case Storage::doublePrecision:
            tree.setProperty (key, value, undo);
            break;
        case Storage::wholeNumber:
            // The cast cuts towards zero: 2.7 is stored as 2.
            tree.setProperty (key, (int) value, undo);
            break;
    }
}

void StoredValueAttachment::sliderDragStarted (juce::Slider*)
{
    if (host == nullptr)
        return;
    // Begun once here and not at each change, so that all writes of the drag fall into one step.
    if (auto* undo = host->getUndoManager())
        undo->beginNewTransaction (adjustParameter);

    group.clear();
    if (!host->isEditingGroup() || !editsGroup)
        return;
    draggingGroup = true;
    dragStartValue = slider.getValue();
    for (auto& tree : host->getGroup())
        if (isKeptBy (tree))
            group.push_back ({ tree, (double) tree.getProperty (key, 0.0) });
}

void StoredValueAttachment::sliderDragEnded (juce::Slider*)
{
    // The flag is cleared before the host is told, so a loadMean that follows from groupEditEnded
    // is not turned away.
    const auto wasGroup = std::exchange (draggingGroup, false);
    group.clear();
    if (wasGroup && host != nullptr)
        host->groupEditEnded();
}

void StoredValueAttachment::sliderValueChanged (juce::Slider*)
{
    if (host == nullptr || host->isLoading())
        return;

    const auto value = slider.getValue() / displayScale;
    if (host->isEditingGroup())
    {
        // Each object keeps its own offset, within the range.
        const auto delta = value - dragStartValue / displayScale;
        // Working from the start values keeps rounding and limits from piling up. With a range of
        // 0 to 1 and a drag from 0.5 to 0.7, objects at 0.2 and 0.9 go to 0.4 and 1.0; dragging
        // back to 0.5 restores 0.2 and 0.9.
        for (auto& entry : group)
            store (entry.tree, juce::jlimit (slider.getMinimum() / displayScale, slider.getMaximum() / displayScale,
                                             entry.startValue + delta));
        return;
    }

    // A write function takes over the whole single edit: target is not asked and store is not
    // called from here.
    if (write)
        return write (value);
    auto tree = target ? target() : host->getEditedObject();
    if (tree.isValid())
        store (tree, value);
}
