/*
 * Translates effect parameter ids into modulation indices and value ranges. Built-in keys come
 * from BuiltInEffectTable and take the low indices; ids that PluginParameterId recognises follow
 * from pluginIndexOffset on. parseSlotParameter combines these lookups for one text, and normalise
 * turns a stored value into its place within a range.
 */
#include "audio/effects/EffectParameters.h"

#include "model/TreeKeys.h"

#include <cmath>

namespace
{
const juce::Identifier& noKey()
{
    // Static, so that builtInKey and receiveKey can return a reference that outlives the call when
    // the index is out of range.
    static const juce::Identifier none;
    return none;
}
} // namespace

const juce::Identifier& EffectParameters::builtInKey (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numBuiltIn) ? *BuiltInEffectTable::keyParameter (index).key : noKey();
}

const juce::Identifier& EffectParameters::receiveKey (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numBuiltIn) ? *BuiltInEffectTable::keyParameter (index).receiveKey : noKey();
}

int EffectParameters::builtInIndexOf (const juce::Identifier& key) noexcept
{
    for (int i = 0; i < numBuiltIn; ++i)
        if (builtInKey (i) == key)
            return i;

    return -1;
}

int EffectParameters::pluginIndexFor (const juce::String& parameterId) { return PluginParameterId::indexOf (parameterId); }

int EffectParameters::indexForKey (const juce::String& parameterId)
{
    // Compares text with text, so an unknown id is never made into an Identifier.
    for (int i = 0; i < numBuiltIn; ++i)
        if (builtInKey (i).toString() == parameterId)
            return i;

    const auto n = pluginIndexFor (parameterId);
    return n >= 0 ? pluginIndexOffset + n : -1;
}

EffectParameters::Range EffectParameters::builtInRange (int index) noexcept
{
    if (!juce::isPositiveAndBelow (index, numBuiltIn))
        return {};

    const auto& parameter = BuiltInEffectTable::keyParameter (index);
    return { parameter.minimum, parameter.maximum };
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
    // juce::Identifier asserts on an empty string, so "slot:" gets the null Identifier instead.
    result.parameterId = parameterText.isNotEmpty() ? juce::Identifier (parameterText) : juce::Identifier();

    const int index = indexForKey (parameterText);
    // indexForKey also returns numBuiltIn + n for plug-in parameters; those become -1 here, and n
    // goes into pluginIndex.
    result.builtInIndex = index >= 0 && index < numBuiltIn ? index : -1;
    result.pluginIndex = pluginIndexFor (parameterText);
    // No effect node is passed, so a plug-in parameter gets the default range 0..1 here.
    result.range = rangeFor (parameterText);
    return true;
}

float EffectParameters::normalise (double value, double min, double max) noexcept
{
    // Written as a negation so that a NaN bound ends here too, along with an empty range that
    // would divide by zero. In 0..20, a value of 5 gives 0.25 and 25 is held at 1.
    if (!(min < max) || !std::isfinite (value))
        return 0.0f;

    return (float) juce::jlimit (0.0, 1.0, (value - min) / (max - min));
}
