/*
 * Builds the right-click menu of an effect parameter and turns the chosen item into a document
 * edit. The caller makes a context when the menu opens, passes it to build, and hands the same
 * context to apply with the chosen id. The context fixes the parameter's identity and the axis
 * bound at that time, while the LFO and gravity nodes are looked up afresh on each use. The edits
 * themselves go through ModulationEdits.
 */
#include "inspector/effects/EffectParameterMenu.h"

#include "audio/effects/EffectParameters.h"
#include "inspector/ParameterMenu.h"
#include "model/ModulationEdits.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

namespace
{
// Gives the first child of the type whose property equals the value, or an invalid tree. An
// invalid parent has no children, so lookups can be chained without checking each step.
juce::ValueTree firstChild (const juce::ValueTree& parent, const juce::Identifier& type, const juce::Identifier& property,
                            const juce::var& value)
{
    for (const auto& child : parent)
        if (child.hasType (type) && child[property] == value)
            return child;
    return {};
}

bool isObject (const juce::ValueTree& target) { return target.hasType (TreeKeys::spaceObject); }
} // namespace

EffectParameterMenu::Context EffectParameterMenu::makeContext (const juce::ValueTree& target, const juce::ValueTree& chain,
                                                               const juce::String& slotUuid, const juce::String& paramId)
{
    Context c;
    c.target = target;
    c.chain = chain;
    c.slotUuid = slotUuid;
    c.paramId = paramId;
    // The slot uuid keeps the same parameter of two effects in one chain apart.
    c.key = slotUuid + ":" + paramId;
    // Remembered rather than read again in apply, so that a choice is judged by the tick the user
    // saw.
    c.boundAxis = isObject (target) ? ModulationEdits::boundAxisOf (target, c.key) : -1;
    c.isPlugin = paramId.startsWith (EffectParameters::pluginPrefix);
    // Plug-in parameters share one gravity key, because each keeps its mode on its own
    // exposed-parameter node. Built-in parameters sit together on the effect node and need a key
    // each, which may be null.
    c.gravityKey = c.isPlugin ? TreeKeys::gravRecvMode : gravityReceiveKeyFor (juce::Identifier (paramId));
    return c;
}

juce::ValueTree EffectParameterMenu::findEffect (const Context& c)
{
    // The chain the target holds now: an undo may have replaced it while the menu was open.
    return firstChild (c.target.getChildWithName (TreeKeys::fxChain), TreeKeys::effect, TreeKeys::fxSlotUuid, c.slotUuid);
}

juce::ValueTree EffectParameterMenu::findExposedParam (const juce::ValueTree& effect, int paramIndex)
{
    return firstChild (effect.getChildWithName (TreeKeys::exposedParams), TreeKeys::exposedParam, TreeKeys::paramIndex,
                       paramIndex);
}

juce::ValueTree EffectParameterMenu::gravityNode (const Context& c)
{
    // A vanished effect gives an invalid tree here, and searching that for an exposed parameter
    // gives an invalid tree again.
    const auto effect = findEffect (c);
    return c.isPlugin ? findExposedParam (effect, EffectParameters::pluginIndexFor (c.paramId)) : effect;
}

int EffectParameterMenu::gravityModeFor (const Context& c)
{
    return ModulationEdits::gravityModeOf (gravityNode (c), c.gravityKey);
}

juce::PopupMenu EffectParameterMenu::build (const Context& c)
{
    juce::PopupMenu menu;
    const bool object = isObject (c.target);
    if (object)
    {
        menu.addItem (ParameterMenuId::MapAxisX, "Map to Axis X", true, c.boundAxis == 0);
        menu.addItem (ParameterMenuId::MapAxisY, "Map to Axis Y", true, c.boundAxis == 1);
        menu.addItem (ParameterMenuId::MapAxisZ, "Map to Axis Z", true, c.boundAxis == 2);
        if (c.boundAxis >= 0)
            menu.addItem (ParameterMenuId::UnmapAxis, "Unmap from Axis");
        menu.addSeparator();
    }

    // An existing LFO offers edit and remove, otherwise add, so the menu does not offer a second
    // LFO for the same key.
    if (ModulationEdits::findLfo (c.target, c.key).isValid())
    {
        menu.addItem (ParameterMenuId::EditLfo, "Edit LFO...");
        menu.addItem (ParameterMenuId::RemoveLfo, "Remove LFO");
    }
    else
    {
        menu.addItem (ParameterMenuId::AddLfo, "Add LFO...");
    }

    // A built-in parameter without a gravity key gets no submenu, as there would be no property to
    // store the mode in.
    if (object && c.chain.isValid() && (c.isPlugin || !c.gravityKey.isNull()))
    {
        const int mode = gravityModeFor (c);
        juce::PopupMenu gravity;
        gravity.addItem (ParameterMenuId::GravityOff, "Off", true, mode == 0);
        gravity.addItem (ParameterMenuId::GravityAttract, "Attract (+)", true, mode == 1);
        gravity.addItem (ParameterMenuId::GravityRepel, "Repel (-)", true, mode == -1);
        menu.addSeparator();
        menu.addSubMenu ("Gravity", gravity);
    }
    return menu;
}

juce::ValueTree EffectParameterMenu::apply (const Context& c, int itemId, juce::UndoManager* undo)
{
    // A ValueTree is a reference to a shared node, so this non-const copy edits the document's own
    // node.
    auto target = c.target;
    if (!target.isValid())
        return {};

    switch (itemId)
    {
        // Gives an invalid tree if the LFO went away while the menu was open, and then there is no
        // node to edit.
        case ParameterMenuId::EditLfo:
            return ModulationEdits::findLfo (target, c.key);

        case ParameterMenuId::RemoveLfo:
            ModulationEdits::removeLfo (target, c.key, undo);
            return {};

        case ParameterMenuId::AddLfo:
            return ModulationEdits::addLfo (target, c.key, undo);

        case ParameterMenuId::MapAxisX:
        case ParameterMenuId::MapAxisY:
        case ParameterMenuId::MapAxisZ:
        case ParameterMenuId::UnmapAxis:
            // Choosing the ticked axis unbinds: with boundAxis 1, "Map to Axis Y" gives -1, the
            // same as the Unmap item, while "Map to Axis X" gives 0.
            ModulationEdits::setAxis (target, c.key, ParameterMenu::chosenAxis (itemId, c.boundAxis), undo);
            return {};

        case ParameterMenuId::GravityOff:
        case ParameterMenuId::GravityAttract:
        case ParameterMenuId::GravityRepel:
            ModulationEdits::setGravityMode (gravityNode (c), c.gravityKey, ParameterMenu::chosenGravityMode (itemId), undo);
            return {};

        // Covers a dismissed menu (0) and the shared ids that this menu does not offer, such as
        // MIDI learn.
        default:
            return {};
    }
}
