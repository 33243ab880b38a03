#pragma once

#include "inspector/sections/StoredValueAttachment.h"

// Two sliders that mark a range (a loop, a sample's part) keep its start
// below its end: moving one end past the other pushes the other along,
// 0.001 away, within 0 to 1.
class OrderedRange
{
public:
    static constexpr double gap = 0.001;

    static void bind (StoredValueAttachment& start, StoredValueAttachment& end, std::function<juce::ValueTree()> edited);

private:
    static void writeMoved (StoredValueAttachment& moved, StoredValueAttachment& other, bool movedIsStart, juce::ValueTree tree,
                            double value);
};
