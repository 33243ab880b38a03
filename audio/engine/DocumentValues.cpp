/*
 * Turns document nodes into plain structs of numbers, so that their readers need no tree lookups.
 * A chain is read child by child into one flat list of effects, while the exposed parameters of
 * all of them go into a second shared list, in which each effect records its own slice. Object,
 * effect and path numbers pass a finiteness check, so a NaN or infinity in the document does not
 * reach the result through them. Nothing is kept between calls.
 */
#include "audio/engine/DocumentValues.h"

#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SoundParameters.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
// A missing property converts to 0, which is finite, so it does not give the fallback. A caller
// whose default is not 0 has to check for presence first, as readObject does.
double finiteNumber (const juce::var& value, double fallback)
{
    const auto number = (double) value;
    return std::isfinite (number) ? number : fallback;
}

} // namespace

ObjectParameterValues DocumentValues::readObject (const juce::ValueTree& objectNode)
{
    ObjectParameterValues result;

    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
    {
        const auto parameter = (SnapshotParameter) k;
        const auto& key = SpaceObject::parameterKey (parameter);
        const auto* stored = objectNode.getPropertyPointer (key);
        const double fallback = SoundParameters::definition (parameter).baseWhenAbsent;
        result.base[k] = stored != nullptr ? finiteNumber (*stored, fallback) : fallback;
    }

    // The grain density is an integer in the document.
    const auto densityIndex = (int) SnapshotParameter::grainDensity;
    // The cast drops the fraction towards zero: a stored 7.9 becomes 7.0.
    result.base[densityIndex] = (double) (int) result.base[densityIndex];
    return result;
}

EffectNodeValues DocumentValues::readEffect (const juce::ValueTree& node, std::vector<ExposedParamValues>& exposedOut)
{
    EffectNodeValues result;
    // Taken before anything is appended: if earlier effects added 3 and 2 parameters, this one
    // starts at 5 and owns the numExposed entries from there.
    result.firstExposed = (int) exposedOut.size();
    result.isEffect = node.hasType (TreeKeys::effect);

    // A child of another type still yields an entry, so positions in the chain's list match child
    // indices in the tree.
    if (!result.isEffect)
        return result;

    result.type = (int) node[TreeKeys::effectType];
    result.enabled = node.hasProperty (TreeKeys::enabled) ? (bool) node[TreeKeys::enabled] : true;

    for (int q = 0; q < EffectParameters::numBuiltIn; ++q)
    {
        if (const auto* stored = node.getPropertyPointer (EffectParameters::builtInKey (q)))
        {
            const auto value = (double) *stored;

            if (std::isfinite (value))
            {
                result.values[q] = value;
                // One bit per built-in parameter tells a stored 0 from an absent value: with only
                // parameters 0 and 2 stored, hasValue is 5. A non-finite value leaves its bit
                // clear.
                result.hasValue |= (1u << q);
            }
        }

        result.receive[q] = (int) node[EffectParameters::receiveKey (q)];
    }

    for (const auto& param : node.getChildWithName (TreeKeys::exposedParams))
    {
        if (!param.hasType (TreeKeys::exposedParam))
            continue;

        // This reference holds only until the next emplace_back, which may move the vector's
        // storage.
        auto& exposed = exposedOut.emplace_back();
        ++result.numExposed;
        exposed.paramIndex = (int) param[TreeKeys::paramIndex];
        exposed.value = finiteNumber (param[TreeKeys::paramValue], 0.0);
        exposed.min = finiteNumber (param[TreeKeys::paramMin], 0.0);
        exposed.max = finiteNumber (param[TreeKeys::paramMax], 0.0);
        exposed.gravRecvMode = (int) param[TreeKeys::gravRecvMode];
    }

    return result;
}

ChainValues DocumentValues::readChain (const juce::ValueTree& fxChainNode)
{
    ChainValues result;

    for (const auto& child : fxChainNode)
        result.children.push_back (readEffect (child, result.exposed));

    result.numChildren = (int) result.children.size();
    result.numExposed = (int) result.exposed.size();

    return result;
}

PathPointList DocumentValues::readPathPoints (const juce::ValueTree& pathNode)
{
    PathPointList result;

    for (const auto& point : PathPoints::inOrder (pathNode))
        result.add ((float) finiteNumber (point[TreeKeys::posX], 0.0), (float) finiteNumber (point[TreeKeys::posY], 0.0),
                    (float) finiteNumber (point[TreeKeys::posZ], 0.0));

    return result;
}

LfoSettings DocumentValues::readLfo (const juce::ValueTree& lfoNode)
{
    LfoSettings result;
    result.rate = (float) (double) lfoNode[TreeKeys::lfoRate];
    result.depth = (float) (double) lfoNode[TreeKeys::lfoDepth];
    result.shape = (int) lfoNode[TreeKeys::lfoShape];
    result.phase = (float) (double) lfoNode[TreeKeys::lfoPhase];
    // An absent offset or slew reads as 0 below, so the flag is what tells it from a stored 0.
    result.hasOffset = lfoNode.hasProperty (TreeKeys::lfoOffset);
    result.offset = (float) (double) lfoNode[TreeKeys::lfoOffset];
    result.hasSlew = lfoNode.hasProperty (TreeKeys::lfoSlew);
    result.slew = (float) (double) lfoNode[TreeKeys::lfoSlew];
    return result;
}
