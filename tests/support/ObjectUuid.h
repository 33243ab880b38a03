#pragma once

#include "model/TreeKeys.h"

#include <juce_data_structures/juce_data_structures.h>

// The uuid a node of the document (an object, a path, an effect) is known by.
inline juce::String uuidOf (const juce::ValueTree& node) { return node[TreeKeys::uuid].toString(); }
