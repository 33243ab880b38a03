#include "audio/effects/EffectParameters.h"

#include "model/TreeKeys.h"

#include <cmath>

namespace
{
const juce::Identifier& noKey()
{
    static const juce::Identifier none;
    return none;
}
} // namespace

const juce::Identifier& EffectParameters::builtInKey (int index) noexcept
{
    static const juce::Identifier* const keys[numBuiltIn] = { &TreeKeys::delayTime,   &TreeKeys::feedback, &TreeKeys::mix,
                                                              &TreeKeys::roomSize,    &TreeKeys::damping,  &TreeKeys::chorusRate,
                                                              &TreeKeys::chorusDepth, &TreeKeys::drive };
    return juce::isPositiveAndBelow (index, numBuiltIn) ? *keys[index] : noKey();
}

const juce::Identifier& EffectParameters::receiveKey (int index) noexcept
{
    static const juce::Identifier* const keys[numBuiltIn] = { &TreeKeys::gravRecvDelayTime,   &TreeKeys::gravRecvFeedback,
                                                              &TreeKeys::gravRecvMix,         &TreeKeys::gravRecvRoomSize,
                                                              &TreeKeys::gravRecvDamping,     &TreeKeys::gravRecvChorusRate,
                                                              &TreeKeys::gravRecvChorusDepth, &TreeKeys::gravRecvDrive };
    return juce::isPositiveAndBelow (index, numBuiltIn) ? *keys[index] : noKey();
}

int EffectParameters::pluginIndexFor (const juce::String& parameterId) { return PluginParameterId::indexOf (parameterId); }

int EffectParameters::indexForKey (const juce::String& parameterId)
{
    for (int i = 0; i < numBuiltIn; ++i)
        if (builtInKey (i).toString() == parameterId)
            return i;

    const auto n = pluginIndexFor (parameterId);
    return n >= 0 ? pluginIndexOffset + n : -1;
}

EffectParameters::Range EffectParameters::builtInRange (int index) noexcept
{
    switch (index)
    {
        case 0:
            return { 1.0f, 2000.0f };
        case 1:
            return { 0.0f, 0.95f };
        case 5:
            return { 0.1f, 20.0f };
        default:
            return { 0.0f, 1.0f };
    }
}

EffectParameters::Range EffectParameters::rangeFor (const juce::String& parameterId, const juce::ValueTree& effectNode)
{
    for (int i = 0; i < numBuiltIn; ++i)
        if (builtInKey (i).toString() == parameterId)
            return builtInRange (i);

    const auto n = pluginIndexFor (parameterId);

    if (n < 0 || !effectNode.isValid())
        return {};

    const auto exposed = effectNode.getChildWithName (TreeKeys::exposedParams);

    for (const auto& param : exposed)
        if (param.hasType (TreeKeys::exposedParam) && (int) param[TreeKeys::paramIndex] == n)
            return { (float) param[TreeKeys::paramMin], (float) param[TreeKeys::paramMax] };

    return {};
}

bool EffectParameters::parseSlotParameter (const juce::String& text, SlotParameter& result)
{
    const int colon = text.indexOfChar (':');

    if (colon < 0 || text.indexOfChar (colon + 1, ':') >= 0)
        return false;

    const auto parameterText = text.substring (colon + 1);
    result.slotId = text.substring (0, colon);
    result.parameterId = parameterText.isNotEmpty() ? juce::Identifier (parameterText) : juce::Identifier();

    const int index = indexForKey (parameterText);
    result.builtInIndex = index >= 0 && index < numBuiltIn ? index : -1;
    result.pluginIndex = pluginIndexFor (parameterText);
    result.range = rangeFor (parameterText);
    return true;
}

float EffectParameters::normalise (double value, double min, double max) noexcept
{
    if (!(min < max) || !std::isfinite (value))
        return 0.0f;

    return (float) juce::jlimit (0.0, 1.0, (value - min) / (max - min));
}
