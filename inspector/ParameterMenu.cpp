/*
 * Builds the menu of one parameter and carries out the item chosen from it. makeContext gathers
 * the key, its gravity key and its bound axis; build turns these and the object's tree into items,
 * and apply maps the chosen id back to one edit through ModulationEdits. Both need the same
 * context and an unchanged order of the object's children, since some ids hold a child index.
 * Opening the LFO editor or MIDI learn is left to the caller, told through the Outcome.
 */
#include "inspector/ParameterMenu.h"

#include "model/ModulationEdits.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

namespace
{
// Gives 0, 1 or 2 for the position keys, the numbering that bindings store in bindAxis, and -1 for
// other keys, which makes build offer the axis mapping items instead.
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
} // namespace

// Looks the key up in a fixed table; a key not listed, such as a position key, gives an empty
// string. The text cannot serve to find a key again: playbackRate and grainSpeed both give
// "Speed".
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

ParameterMenu::Context ParameterMenu::makeContext (const juce::ValueTree& object, const juce::Identifier& key)
{
    Context c;
    c.key = key;
    c.gravityKey = gravityReceiveKeyFor (key);
    // Read once here, so the tick in the menu and the toggle in apply go by the same value even if
    // the binding changes in between.
    c.boundAxis = ModulationEdits::boundAxisOf (object, key.toString());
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
            // The id carries the child's index in the object, not its place in the submenu: a
            // binding at child 4 gets AxisDestination + 4, and apply goes back to child 4.
            if (child.hasType (TreeKeys::axisBinding) && (int) child[TreeKeys::bindAxis] == axis)
                destinations.addItem (ParameterMenuId::AxisDestination + i, child[TreeKeys::bindParam].toString());
        }
        // Without this disabled line the submenu would be empty and could not be opened.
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

    const auto mapping = ModulationEdits::findMidiMapping (object, c.key.toString());
    // A mapping with a negative controller number counts as unmapped and gets the plain learn
    // item.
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

    if (ModulationEdits::findLfo (object, c.key.toString()).isValid())
    {
        menu.addItem (ParameterMenuId::EditLfo, "Edit LFO...");
        menu.addItem (ParameterMenuId::RemoveLfo, "Remove LFO");
    }
    else
    {
        menu.addItem (ParameterMenuId::AddLfo, "Add LFO...");
    }

    // A parameter without a gravity key gets no Gravity submenu, so its menu offers no item that
    // would write a mode under a null key.
    if (!c.gravityKey.isNull())
    {
        const auto mode = ModulationEdits::gravityModeOf (object, c.gravityKey);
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

    const auto key = c.key.toString();
    switch (itemId)
    {
        case ParameterMenuId::MidiLearn:
            outcome.openMidiLearn = true;
            return outcome;

        case ParameterMenuId::EditLfo:
            outcome.lfoToEdit = ModulationEdits::findLfo (object, key);
            return outcome;

        case ParameterMenuId::RemoveLfo:
            ModulationEdits::removeLfo (object, key, undo);
            return outcome;

        case ParameterMenuId::AddLfo:
            // The new LFO goes back in the same field as an existing one to edit, so the caller
            // can treat both alike.
            outcome.lfoToEdit = ModulationEdits::addLfo (object, key, undo);
            return outcome;

        case ParameterMenuId::MapAxisX:
        case ParameterMenuId::MapAxisY:
        case ParameterMenuId::MapAxisZ:
        case ParameterMenuId::UnmapAxis:
            outcome.bindingsChanged = ModulationEdits::setAxis (object, key, chosenAxis (itemId, c.boundAxis), undo);
            return outcome;

        case ParameterMenuId::GravityOff:
        case ParameterMenuId::GravityAttract:
        case ParameterMenuId::GravityRepel:
            ModulationEdits::setGravityMode (object, c.gravityKey, chosenGravityMode (itemId), undo);
            return outcome;

        case ParameterMenuId::ClearMidiCC:
            outcome.bindingsChanged = ModulationEdits::clearMidiMapping (object, key, undo);
            return outcome;

        // Destination ids form a range rather than single values, so they are tested after the
        // switch, with ClearMidiCC as the exclusive upper end.
        default:
            break;
    }

    // A parameter chosen in a position slider's destinations is unbound.
    if (itemId >= ParameterMenuId::AxisDestination && itemId < ParameterMenuId::ClearMidiCC)
        outcome.bindingsChanged =
            ModulationEdits::removeAxisBinding (object, object.getChild (itemId - ParameterMenuId::AxisDestination), undo);
    return outcome;
}

int ParameterMenu::chosenAxis (int itemId, int boundAxis)
{
    // Choosing the ticked axis again takes the binding away.
    const auto axis = itemId - ParameterMenuId::MapAxisX;
    // The X, Y and Z ids must be consecutive for the subtraction to give 0 to 2. With boundAxis 1,
    // MapAxisY gives 1 and so returns -1, while MapAxisZ returns 2 and moves the binding.
    return itemId == ParameterMenuId::UnmapAxis || axis == boundAxis ? -1 : axis;
}

int ParameterMenu::chosenGravityMode (int itemId)
{
    // Gives the same 0, 1 and -1 that build compares for its ticks. Other ids would also give -1,
    // so this is only for the three gravity items.
    return itemId == ParameterMenuId::GravityOff ? 0 : (itemId == ParameterMenuId::GravityAttract ? 1 : -1);
}
