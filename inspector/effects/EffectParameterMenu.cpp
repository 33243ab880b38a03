#include "inspector/effects/EffectParameterMenu.h"

#include "audio/effects/EffectParameters.h"
#include "inspector/ParameterMenu.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

namespace
{
juce::ValueTree firstChild (const juce::ValueTree& parent, const juce::Identifier& type, const juce::Identifier& property,
                            const juce::var& value)
{
    for (const auto& child : parent)
        if (child.hasType (type) && child[property] == value)
            return child;
    return {};
}

int lastChildIndex (const juce::ValueTree& parent, const juce::Identifier& type, const juce::Identifier& property,
                    const juce::var& value)
{
    for (int i = parent.getNumChildren(); --i >= 0;)
    {
        const auto child = parent.getChild (i);
        if (child.hasType (type) && child[property] == value)
            return i;
    }
    return -1;
}

bool isObject (const juce::ValueTree& target) { return target.hasType (TreeKeys::spaceObject); }

// Each choice that edits is one undo step of its own, named as the
// inspector's menu names the same edit.
void beginStep (juce::UndoManager* undo, const juce::String& name)
{
    if (undo != nullptr)
        undo->beginNewTransaction (name);
}
} // namespace

EffectParameterMenu::Context EffectParameterMenu::makeContext (const juce::ValueTree& target, const juce::ValueTree& chain,
                                                               const juce::String& slotUuid, const juce::String& paramId)
{
    Context c;
    c.target = target;
    c.chain = chain;
    c.slotUuid = slotUuid;
    c.paramId = paramId;
    c.key = slotUuid + ":" + paramId;
    c.boundAxis = isObject (target) ? boundAxisFor (target, c.key) : -1;
    c.isPlugin = paramId.startsWith (EffectParameters::pluginPrefix);
    c.gravityKey = c.isPlugin ? TreeKeys::gravRecvMode : gravityReceiveKeyFor (juce::Identifier (paramId));
    return c;
}

int EffectParameterMenu::boundAxisFor (const juce::ValueTree& target, const juce::String& key)
{
    const auto binding = firstChild (target, TreeKeys::axisBinding, TreeKeys::bindParam, key);
    return binding.isValid() ? (int) binding[TreeKeys::bindAxis] : -1;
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

int EffectParameterMenu::gravityModeFor (const Context& c)
{
    const auto effect = findEffect (c);
    if (!effect.isValid())
        return 0;
    if (c.isPlugin)
    {
        const auto param = findExposedParam (effect, EffectParameters::pluginIndexFor (c.paramId));
        return param.isValid() ? (int) param.getProperty (TreeKeys::gravRecvMode, 0) : 0;
    }
    const auto& stored = effect[c.gravityKey];
    if (stored.isVoid())
        return 0;
    if (stored.isBool())
        return (bool) stored ? 1 : 0;
    return (int) stored;
}

juce::PopupMenu EffectParameterMenu::build (const Context& c)
{
    juce::PopupMenu menu;
    const bool object = isObject (c.target);
    if (object)
    {
        menu.addItem (MapAxisX, "Map to Axis X", true, c.boundAxis == 0);
        menu.addItem (MapAxisY, "Map to Axis Y", true, c.boundAxis == 1);
        menu.addItem (MapAxisZ, "Map to Axis Z", true, c.boundAxis == 2);
        if (c.boundAxis >= 0)
            menu.addItem (UnmapAxis, "Unmap from Axis");
        menu.addSeparator();
    }

    if (firstChild (c.target, TreeKeys::lfo, TreeKeys::lfoTarget, c.key).isValid())
    {
        menu.addItem (EditLfo, "Edit LFO...");
        menu.addItem (RemoveLfo, "Remove LFO");
    }
    else
    {
        menu.addItem (AddLfo, "Add LFO...");
    }

    if (object && c.chain.isValid() && (c.isPlugin || !c.gravityKey.isNull()))
    {
        const int mode = gravityModeFor (c);
        juce::PopupMenu gravity;
        gravity.addItem (GravityOff, "Off", true, mode == 0);
        gravity.addItem (GravityAttract, "Attract (+)", true, mode == 1);
        gravity.addItem (GravityRepel, "Repel (-)", true, mode == -1);
        menu.addSeparator();
        menu.addSubMenu ("Gravity", gravity);
    }
    return menu;
}

juce::ValueTree EffectParameterMenu::apply (const Context& c, int itemId, juce::UndoManager* undo)
{
    auto target = c.target;
    if (!target.isValid())
        return {};

    switch (itemId)
    {
        case EditLfo:
            return firstChild (target, TreeKeys::lfo, TreeKeys::lfoTarget, c.key);

        case RemoveLfo:
        {
            const int index = lastChildIndex (target, TreeKeys::lfo, TreeKeys::lfoTarget, c.key);
            if (index >= 0)
            {
                beginStep (undo, ParameterMenu::removeLfoStep);
                target.removeChild (index, undo);
            }
            return {};
        }

        case AddLfo:
        {
            juce::ValueTree lfo (TreeKeys::lfo);
            lfo.setProperty (TreeKeys::lfoTarget, c.key, nullptr);
            lfo.setProperty (TreeKeys::lfoRate, 1.0, nullptr);
            lfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
            lfo.setProperty (TreeKeys::lfoShape, 0, nullptr);
            lfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
            beginStep (undo, ParameterMenu::addLfoStep);
            target.appendChild (lfo, undo);
            return lfo;
        }

        case MapAxisX:
        case MapAxisY:
        case MapAxisZ:
        case UnmapAxis:
        {
            const int index = lastChildIndex (target, TreeKeys::axisBinding, TreeKeys::bindParam, c.key);
            const int axis = itemId - MapAxisX;
            // Choosing the ticked axis again unmaps it.
            const bool binds = itemId != UnmapAxis && axis != c.boundAxis;
            if (index < 0 && !binds)
                return {};
            beginStep (undo, binds ? ParameterMenu::mapAxisStep : ParameterMenu::unmapAxisStep);
            if (index >= 0)
                target.removeChild (index, undo);
            if (binds)
            {
                juce::ValueTree binding (TreeKeys::axisBinding);
                binding.setProperty (TreeKeys::bindParam, c.key, nullptr);
                binding.setProperty (TreeKeys::bindAxis, axis, nullptr);
                target.appendChild (binding, undo);
            }
            return {};
        }

        case GravityOff:
        case GravityAttract:
        case GravityRepel:
        {
            const int mode = itemId == GravityOff ? 0 : (itemId == GravityAttract ? 1 : -1);
            auto effect = findEffect (c);
            if (!effect.isValid())
                return {};
            if (c.isPlugin)
            {
                auto param = findExposedParam (effect, EffectParameters::pluginIndexFor (c.paramId));
                if (param.isValid())
                {
                    beginStep (undo, ParameterMenu::gravityStep);
                    param.setProperty (TreeKeys::gravRecvMode, mode, undo);
                }
            }
            else if (!c.gravityKey.isNull())
            {
                beginStep (undo, ParameterMenu::gravityStep);
                effect.setProperty (c.gravityKey, mode, undo);
            }
            return {};
        }

        default:
            return {};
    }
}
