#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace TreeDescription
{
// The whole tree as text that shows node types, property order, values and
// the kind of every value ("gain=1.0:double"), children in order. Two trees
// that describe alike are the same document to every reader.
juce::String withKinds (const juce::ValueTree& tree);
} // namespace TreeDescription
