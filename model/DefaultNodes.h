#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// Builders of new document nodes with their default values. Each returns a
// fresh tree that belongs to no document yet; the caller inserts it (usually
// through the undo manager) or copies its content into the document. The
// builders themselves write without undo.
//
// Properties are set in a fixed order because a tree keeps its properties in
// the order of their first setting, and session files list them that way.

namespace DefaultNodes
{
// Values a new document shows or stores.
inline const juce::String compositionName{ "Untitled Composition" };
inline const juce::String firstSpaceName{ "Space 1" };
inline const juce::String spaceNamePrefix{ "Space " };
constexpr juce::uint32 spaceColourArgb = 0xff533483;
constexpr juce::uint32 pathColourArgb = 0xff00ced1;
inline const juce::String defaultStepPattern{ "10001000" };
inline const juce::String defaultStepPitches{ "0,0,0,0,0,0,0,0" };

// The name an added Space gets: "Space " followed by the Space count plus one.
juce::String nameForNewSpace (int currentSpaceCount);

// A random, fully opaque colour with saturation 0.6 to 0.9 and brightness 0.8
// to 1.0, as given to every new sound object.
juce::Colour randomObjectColour();
} // namespace DefaultNodes

// A `composition` holding one `kivren` list with one default Space.
juce::ValueTree createDefaultComposition();

// A `space` with the given name and colour and an empty `objects` node.
juce::ValueTree createDefaultSpace (const juce::String& name, juce::Colour colour);

// A `spaceObject` of the given type (an ObjectType value). A Path gets exactly
// ten properties and no children; every other type gets the full set of sound
// properties whatever its kind, plus six axis bindings.
juce::ValueTree createDefaultSpaceObject (const juce::String& name, int type);

// An `lfo` on the given target as a new oscillator starts: a sine at 1 Hz,
// half depth, no phase and no offset.
juce::ValueTree createDefaultLfo (const juce::String& target);
