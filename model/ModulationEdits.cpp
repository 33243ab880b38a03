/*
 * Finds and changes the child nodes and properties through which an owner's values are modulated.
 * Lookups by key return the first matching child, while edits by key pick the last. Each edit
 * checks its arguments first, then opens a named transaction, then touches the tree, so a refused
 * call leaves no undo step behind. No state is held here: everything lives in the tree and the
 * undo manager passed in.
 */
#include "model/ModulationEdits.h"

#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"

namespace
{
// The property is compared as text, whatever type it is stored as. An invalid owner has no
// children and so gives an invalid result.
juce::ValueTree firstChildFor (const juce::ValueTree& owner, const juce::Identifier& type, const juce::Identifier& property,
                               juce::StringRef key)
{
    for (const auto& child : owner)
        if (child.hasType (type) && child[property].toString() == key)
            return child;
    return {};
}

juce::ValueTree lastChildFor (const juce::ValueTree& owner, const juce::Identifier& type, const juce::Identifier& property,
                              juce::StringRef key)
{
    for (int i = owner.getNumChildren(); --i >= 0;)
    {
        const auto child = owner.getChild (i);
        if (child.hasType (type) && child[property].toString() == key)
            return child;
    }
    return {};
}

// Must come before the first change of an edit, or that change would join the previous undo step.
// With a null manager the edits still happen, but cannot be undone.
void beginStep (juce::UndoManager* undo, const juce::String& name)
{
    if (undo != nullptr)
        undo->beginNewTransaction (name);
}
} // namespace

const juce::String ModulationEdits::addLfoStep{ "Add LFO" };
const juce::String ModulationEdits::removeLfoStep{ "Remove LFO" };
const juce::String ModulationEdits::mapAxisStep{ "Map to Axis" };
const juce::String ModulationEdits::unmapAxisStep{ "Unmap from Axis" };
const juce::String ModulationEdits::gravityStep{ "Set Gravity" };
const juce::String ModulationEdits::clearMidiStep{ "Clear MIDI CC" };

juce::ValueTree ModulationEdits::findLfo (const juce::ValueTree& owner, juce::StringRef key)
{
    return firstChildFor (owner, TreeKeys::lfo, TreeKeys::lfoTarget, key);
}

juce::ValueTree ModulationEdits::findAxisBinding (const juce::ValueTree& owner, juce::StringRef key)
{
    return firstChildFor (owner, TreeKeys::axisBinding, TreeKeys::bindParam, key);
}

juce::ValueTree ModulationEdits::findMidiMapping (const juce::ValueTree& owner, juce::StringRef key)
{
    return firstChildFor (owner, TreeKeys::midiCCMapping, TreeKeys::midiParam, key);
}

int ModulationEdits::boundAxisOf (const juce::ValueTree& owner, juce::StringRef key)
{
    // A stored axis of -1 gives the same answer as having no binding.
    const auto binding = findAxisBinding (owner, key);
    return binding.isValid() ? (int) binding[TreeKeys::bindAxis] : -1;
}

int ModulationEdits::mappedControllerOf (const juce::ValueTree& owner, juce::StringRef key)
{
    const auto mapping = findMidiMapping (owner, key);
    return mapping.isValid() ? (int) mapping[TreeKeys::midiCC] : -1;
}

juce::ValueTree ModulationEdits::addLfo (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo)
{
    if (!owner.isValid())
        return {};
    auto lfo = createDefaultLfo (juce::String (key));
    beginStep (undo, addLfoStep);
    owner.appendChild (lfo, undo);
    // The returned tree refers to the very node that was appended, so changes made through it
    // reach the document.
    return lfo;
}

bool ModulationEdits::removeLfo (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo)
{
    // Several LFOs on one key come off one per call, the last child first.
    const auto lfo = lastChildFor (owner, TreeKeys::lfo, TreeKeys::lfoTarget, key);
    if (!lfo.isValid())
        return false;
    beginStep (undo, removeLfoStep);
    owner.removeChild (lfo, undo);
    return true;
}

bool ModulationEdits::setAxis (juce::ValueTree owner, juce::StringRef key, int axis, juce::UndoManager* undo)
{
    // Anything outside 0 to 2 means unbind, so 3 acts like -1.
    const auto binds = juce::isPositiveAndBelow (axis, 3);
    const auto previous = lastChildFor (owner, TreeKeys::axisBinding, TreeKeys::bindParam, key);
    // Unbinding a key that has no binding stops here. Binding to the axis it already has goes on,
    // and counts as an edit.
    if (!owner.isValid() || (!binds && !previous.isValid()))
        return false;

    // Removal and append share this one transaction, so a single undo brings the old binding back.
    beginStep (undo, binds ? mapAxisStep : unmapAxisStep);
    if (previous.isValid())
        owner.removeChild (previous, undo);
    if (binds)
    {
        juce::ValueTree binding (TreeKeys::axisBinding);
        // The node is not in the tree yet, so its properties need no undo entries: undoing the
        // append takes the whole node away.
        binding.setProperty (TreeKeys::bindParam, juce::String (key), nullptr);
        binding.setProperty (TreeKeys::bindAxis, axis, nullptr);
        owner.appendChild (binding, undo);
    }
    return true;
}

bool ModulationEdits::removeAxisBinding (juce::ValueTree owner, const juce::ValueTree& binding, juce::UndoManager* undo)
{
    // Trees compare by identity, so a binding with equal content under another owner is refused.
    if (!binding.hasType (TreeKeys::axisBinding) || binding.getParent() != owner)
        return false;
    beginStep (undo, unmapAxisStep);
    owner.removeChild (binding, undo);
    return true;
}

int ModulationEdits::gravityModeOf (const juce::ValueTree& node, const juce::Identifier& modeKey)
{
    if (modeKey.isNull())
        return 0;
    const auto& stored = node[modeKey];
    // Void covers both a missing property and an invalid node; each reads as off.
    if (stored.isVoid())
        return 0;
    if (stored.isBool())
        return (bool) stored ? 1 : 0;
    // Returned as stored, without a clamp; numeric text such as "-1" converts to -1.
    return (int) stored;
}

bool ModulationEdits::setGravityMode (juce::ValueTree node, const juce::Identifier& modeKey, int mode, juce::UndoManager* undo)
{
    if (!node.isValid() || modeKey.isNull())
        return false;
    beginStep (undo, gravityStep);
    // Out-of-range modes are pulled in rather than refused: 5 is stored as 1, -7 as -1.
    node.setProperty (modeKey, juce::jlimit (-1, 1, mode), undo);
    return true;
}

bool ModulationEdits::clearMidiMapping (juce::ValueTree owner, juce::StringRef key, juce::UndoManager* undo)
{
    // Takes away one mapping per call, even when the key has several.
    const auto mapping = lastChildFor (owner, TreeKeys::midiCCMapping, TreeKeys::midiParam, key);
    if (!mapping.isValid())
        return false;
    beginStep (undo, clearMidiStep);
    owner.removeChild (mapping, undo);
    return true;
}
