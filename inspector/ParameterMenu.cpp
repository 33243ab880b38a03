#include "inspector/ParameterMenu.h"

#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

namespace
{
juce::ValueTree firstChildFor (const juce::ValueTree& object, const juce::Identifier& type, const juce::Identifier& property,
                               const juce::Identifier& key)
{
    for (const auto& child : object)
        if (child.hasType (type) && child[property].toString() == key.toString())
            return child;
    return {};
}

juce::ValueTree lastChildFor (const juce::ValueTree& object, const juce::Identifier& type, const juce::Identifier& property,
                              const juce::Identifier& key)
{
    for (int i = object.getNumChildren(); --i >= 0;)
    {
        const auto child = object.getChild (i);
        if (child.hasType (type) && child[property].toString() == key.toString())
            return child;
    }
    return {};
}

int positionAxisOf (const juce::Identifier& key)
{
    if (key == TreeKeys::posX)
        return 0;
    if (key == TreeKeys::posY)
        return 1;
    if (key == TreeKeys::posZ)
        return 2;
    return -1;
}

int gravityModeOf (const juce::ValueTree& object, const juce::Identifier& gravityKey)
{
    if (gravityKey.isNull())
        return 0;
    const auto& stored = object[gravityKey];
    if (stored.isVoid())
        return 0;
    if (stored.isBool())
        return (bool) stored ? 1 : 0;
    return (int) stored;
}

void beginStep (juce::UndoManager* undo, const juce::String& name)
{
    if (undo != nullptr)
        undo->beginNewTransaction (name);
}
} // namespace

const juce::String ParameterMenu::addLfoStep{ "Add LFO" };
const juce::String ParameterMenu::removeLfoStep{ "Remove LFO" };
const juce::String ParameterMenu::mapAxisStep{ "Map to Axis" };
const juce::String ParameterMenu::unmapAxisStep{ "Unmap from Axis" };
const juce::String ParameterMenu::gravityStep{ "Set Gravity" };
const juce::String ParameterMenu::clearMidiStep{ "Clear MIDI CC" };

juce::String ParameterMenu::labelNameFor (const juce::Identifier& key)
{
    static const std::pair<const juce::Identifier*, const char*> names[] = {
        { &TreeKeys::gain, "Gain" },
        { &TreeKeys::spatialPan, "Pan" },
        { &TreeKeys::spatialFilter, "Filter" },
        { &TreeKeys::spatialVolume, "Volume" },
        { &TreeKeys::playbackRate, "Speed" },
        { &TreeKeys::loopStart, "Loop Start" },
        { &TreeKeys::loopEnd, "Loop End" },
        { &TreeKeys::seqTempo, "Tempo" },
        { &TreeKeys::sampleStart, "Start" },
        { &TreeKeys::sampleEnd, "End" },
        { &TreeKeys::seqAttack, "Attack" },
        { &TreeKeys::seqDecay, "Decay" },
        { &TreeKeys::grainPosition, "Position" },
        { &TreeKeys::grainSpread, "Spread" },
        { &TreeKeys::grainDensity, "Density" },
        { &TreeKeys::grainSpeed, "Speed" },
        { &TreeKeys::grainSize, "Grain Size" },
        { &TreeKeys::grainPitch, "Pitch" },
        { &TreeKeys::ambiAzimuth, "Azimuth" },
        { &TreeKeys::ambiElevation, "Elevation" },
        { &TreeKeys::ambiDistance, "Distance" },
    };
    for (const auto& [name, text] : names)
        if (*name == key)
            return text;
    return {};
}

juce::String ParameterMenu::axisName (int axis)
{
    switch (axis)
    {
        case 0:
            return "X";
        case 1:
            return "Y";
        case 2:
            return "Z";
        default:
            return {};
    }
}

juce::ValueTree ParameterMenu::findLfo (const juce::ValueTree& object, const juce::Identifier& key)
{
    return firstChildFor (object, TreeKeys::lfo, TreeKeys::lfoTarget, key);
}

juce::ValueTree ParameterMenu::findAxisBinding (const juce::ValueTree& object, const juce::Identifier& key)
{
    return firstChildFor (object, TreeKeys::axisBinding, TreeKeys::bindParam, key);
}

juce::ValueTree ParameterMenu::findMidiMapping (const juce::ValueTree& object, const juce::Identifier& key)
{
    return firstChildFor (object, TreeKeys::midiCCMapping, TreeKeys::midiParam, key);
}

int ParameterMenu::boundAxisOf (const juce::ValueTree& object, const juce::Identifier& key)
{
    const auto binding = findAxisBinding (object, key);
    return binding.isValid() ? (int) binding[TreeKeys::bindAxis] : -1;
}

int ParameterMenu::mappedControllerOf (const juce::ValueTree& object, const juce::Identifier& key)
{
    const auto mapping = findMidiMapping (object, key);
    return mapping.isValid() ? (int) mapping[TreeKeys::midiCC] : -1;
}

ParameterMenu::Context ParameterMenu::makeContext (const juce::ValueTree& object, const juce::Identifier& key)
{
    Context c;
    c.key = key;
    c.gravityKey = gravityReceiveKeyFor (key);
    c.boundAxis = boundAxisOf (object, key);
    return c;
}

juce::PopupMenu ParameterMenu::build (const juce::ValueTree& object, const Context& c)
{
    juce::PopupMenu menu;

    // Axis items: a position slider lists what its axis drives; every other
    // parameter can be bound to one axis.
    if (const auto axis = positionAxisOf (c.key); axis >= 0)
    {
        juce::PopupMenu destinations;
        for (int i = 0; i < object.getNumChildren(); ++i)
        {
            const auto child = object.getChild (i);
            if (child.hasType (TreeKeys::axisBinding) && (int) child[TreeKeys::bindAxis] == axis)
                destinations.addItem (ParameterMenuId::AxisDestination + i, child[TreeKeys::bindParam].toString());
        }
        if (destinations.getNumItems() == 0)
            destinations.addItem (-1, "No destinations", false);
        menu.addSubMenu ("View " + axisName (axis) + " Destinations", destinations);
    }
    else
    {
        menu.addItem (ParameterMenuId::MapAxisX, "Map to Axis X", true, c.boundAxis == 0);
        menu.addItem (ParameterMenuId::MapAxisY, "Map to Axis Y", true, c.boundAxis == 1);
        menu.addItem (ParameterMenuId::MapAxisZ, "Map to Axis Z", true, c.boundAxis == 2);
        if (c.boundAxis >= 0)
            menu.addItem (ParameterMenuId::UnmapAxis, "Unmap from Axis");
    }
    menu.addSeparator();

    const auto mapping = findMidiMapping (object, c.key);
    if (mapping.isValid() && (int) mapping[TreeKeys::midiCC] >= 0)
    {
        menu.addItem (-1, "MIDI CC: " + juce::String ((int) mapping[TreeKeys::midiCC]), false);
        menu.addItem (ParameterMenuId::MidiLearn, "Re-learn MIDI CC...");
        menu.addItem (ParameterMenuId::ClearMidiCC, "Clear MIDI CC");
    }
    else
    {
        menu.addItem (ParameterMenuId::MidiLearn, "MIDI Learn...");
    }
    menu.addSeparator();

    if (findLfo (object, c.key).isValid())
    {
        menu.addItem (ParameterMenuId::EditLfo, "Edit LFO...");
        menu.addItem (ParameterMenuId::RemoveLfo, "Remove LFO");
    }
    else
    {
        menu.addItem (ParameterMenuId::AddLfo, "Add LFO...");
    }

    if (!c.gravityKey.isNull())
    {
        const auto mode = gravityModeOf (object, c.gravityKey);
        juce::PopupMenu gravity;
        gravity.addItem (ParameterMenuId::GravityOff, "Off", true, mode == 0);
        gravity.addItem (ParameterMenuId::GravityAttract, "Attract (+)", true, mode == 1);
        gravity.addItem (ParameterMenuId::GravityRepel, "Repel (-)", true, mode == -1);
        menu.addSeparator();
        menu.addSubMenu ("Gravity", gravity);
    }
    return menu;
}

ParameterMenu::Outcome ParameterMenu::apply (juce::ValueTree object, const Context& c, int itemId, juce::UndoManager* undo)
{
    Outcome outcome;
    if (!object.isValid())
        return outcome;

    switch (itemId)
    {
        case ParameterMenuId::MidiLearn:
            outcome.openMidiLearn = true;
            return outcome;

        case ParameterMenuId::EditLfo:
            outcome.lfoToEdit = findLfo (object, c.key);
            return outcome;

        case ParameterMenuId::RemoveLfo:
            if (auto lfo = findLfo (object, c.key); lfo.isValid())
            {
                beginStep (undo, removeLfoStep);
                object.removeChild (lfo, undo);
            }
            return outcome;

        case ParameterMenuId::AddLfo:
        {
            juce::ValueTree lfo (TreeKeys::lfo);
            lfo.setProperty (TreeKeys::lfoTarget, c.key.toString(), nullptr);
            lfo.setProperty (TreeKeys::lfoRate, 1.0, nullptr);
            lfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
            lfo.setProperty (TreeKeys::lfoShape, 0, nullptr);
            lfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
            beginStep (undo, addLfoStep);
            object.appendChild (lfo, undo);
            outcome.lfoToEdit = lfo;
            return outcome;
        }

        case ParameterMenuId::MapAxisX:
        case ParameterMenuId::MapAxisY:
        case ParameterMenuId::MapAxisZ:
        case ParameterMenuId::UnmapAxis:
        {
            const auto axis = itemId - ParameterMenuId::MapAxisX;
            // Choosing the ticked axis again takes the binding away.
            const auto binds = itemId != ParameterMenuId::UnmapAxis && axis != c.boundAxis;
            const auto previous = lastChildFor (object, TreeKeys::axisBinding, TreeKeys::bindParam, c.key);
            if (!binds && !previous.isValid())
                return outcome;

            beginStep (undo, binds ? mapAxisStep : unmapAxisStep);
            if (previous.isValid())
                object.removeChild (previous, undo);
            if (binds)
            {
                juce::ValueTree binding (TreeKeys::axisBinding);
                binding.setProperty (TreeKeys::bindParam, c.key.toString(), nullptr);
                binding.setProperty (TreeKeys::bindAxis, axis, nullptr);
                object.appendChild (binding, undo);
            }
            outcome.bindingsChanged = true;
            return outcome;
        }

        case ParameterMenuId::GravityOff:
        case ParameterMenuId::GravityAttract:
        case ParameterMenuId::GravityRepel:
            if (!c.gravityKey.isNull())
            {
                const auto mode =
                    itemId == ParameterMenuId::GravityOff ? 0 : (itemId == ParameterMenuId::GravityAttract ? 1 : -1);
                beginStep (undo, gravityStep);
                object.setProperty (c.gravityKey, mode, undo);
            }
            return outcome;

        case ParameterMenuId::ClearMidiCC:
            if (auto mapping = lastChildFor (object, TreeKeys::midiCCMapping, TreeKeys::midiParam, c.key); mapping.isValid())
            {
                beginStep (undo, clearMidiStep);
                object.removeChild (mapping, undo);
                outcome.bindingsChanged = true;
            }
            return outcome;

        default:
            break;
    }

    if (itemId >= ParameterMenuId::AxisDestination && itemId < ParameterMenuId::ClearMidiCC)
    {
        // A parameter chosen in a position slider's destinations is unbound.
        auto binding = object.getChild (itemId - ParameterMenuId::AxisDestination);
        if (binding.hasType (TreeKeys::axisBinding))
        {
            beginStep (undo, unmapAxisStep);
            object.removeChild (binding, undo);
            outcome.bindingsChanged = true;
        }
    }
    return outcome;
}
