/*
 * Replaces the write callbacks of two attachments so that moving one end of a range can also move
 * and store the other.
 */
#include "inspector/sections/OrderedRange.h"

void OrderedRange::bind (StoredValueAttachment& start, StoredValueAttachment& end, std::function<juce::ValueTree()> edited)
{
    // Each callback refers to both attachments, so neither may be destroyed while the other can
    // still write.
    start.write = [&start, &end, edited] (double value) { writeMoved (start, end, true, edited(), value); };
    end.write = [&start, &end, edited] (double value) { writeMoved (end, start, false, edited(), value); };
}

void OrderedRange::writeMoved (StoredValueAttachment& moved, StoredValueAttachment& other, bool movedIsStart,
                               juce::ValueTree tree, double value)
{
    if (!tree.isValid())
        return;
    auto& otherSlider = other.getSlider();
    const auto crossed = movedIsStart ? otherSlider.getValue() <= value : otherSlider.getValue() >= value;
    if (crossed)
    {
        // With the end at 0.5, a start moved to 0.7 pushes it to 0.701. The slider is then set
        // silently, so the new value has to be stored here as well.
        const auto pushed = movedIsStart ? juce::jmin (1.0, value + gap) : juce::jmax (0.0, value - gap);
        otherSlider.setValue (pushed, juce::dontSendNotification);
        other.store (tree, pushed);
    }
    moved.store (tree, value);
}
