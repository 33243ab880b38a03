/*
 * Turns an object's tree into the tables that say which oscillator or axis drives which parameter.
 * build collects the LFO nodes by target, reuses or creates an oscillator for each, and then
 * indexes the effect oscillators by chain child and parameter. Reused oscillators are shared with
 * the previous routing, so changes to their settings go through the published hand-over. Later
 * edits that leave the structure alone need just publishOscillatorSettings.
 */
#include "audio/modulation/SetRouting.h"

#include "audio/engine/DocumentValues.h"
#include "model/TreeKeys.h"

#include <map>

std::unique_ptr<SetRouting> SetRouting::build (const juce::ValueTree& objectNode, const SetRouting* previous, double sampleRate)
{
    auto routing = std::make_unique<SetRouting>();
    const auto fxChain = objectNode.getChildWithName (TreeKeys::fxChain);
    routing->layout = ChainLayout (fxChain);

    // The last lfo child of a target is the one that counts.
    std::map<juce::String, juce::ValueTree> lfoNodes;

    for (const auto& child : objectNode)
        if (child.hasType (TreeKeys::lfo))
            lfoNodes[child[TreeKeys::lfoTarget].toString()] = child;

    // The map is sorted by target, which gives the routes their ascending order.
    for (const auto& [target, node] : lfoNodes)
    {
        std::shared_ptr<ModulationOscillator> oscillator;

        if (previous != nullptr)
            for (const auto& route : previous->oscillators)
                if (route.oscillator->target == target)
                    oscillator = route.oscillator;

        if (oscillator == nullptr)
        {
            oscillator = std::make_shared<ModulationOscillator> (target);

            if (sampleRate > 0.0)
                oscillator->prepare (sampleRate);

            // Nothing else can see a new oscillator yet, so its settings are applied directly; the
            // reused one below may be running on the audio thread.
            oscillator->applySettingsNow (DocumentValues::readLfo (node));
        }
        else
        {
            oscillator->publishSettings (DocumentValues::readLfo (node));
        }

        OscillatorRoute route;
        route.oscillator = oscillator;

        if (oscillator->kind == ModulationOscillator::TargetKind::effect)
            route.effectChild = routing->layout.findChild (oscillator->effect.slotId);

        routing->oscillators.push_back (std::move (route));
    }

    for (auto& row : routing->oscillatorFor)
        row.fill (-1);

    for (size_t r = 0; r < routing->oscillators.size(); ++r)
    {
        const auto& route = routing->oscillators[r];
        const auto& oscillator = *route.oscillator;

        // Skips routes to other kinds of target and to slots absent from the chain, both of which
        // hold -1, and chain children beyond the table.
        if (!juce::isPositiveAndBelow (route.effectChild, EffectParameters::modulatedSlots))
            continue;

        // Built-in and plug-in parameters share one row: the built-in index is used as it is, and
        // a plug-in index is shifted by pluginIndexOffset. With neither, q stays negative and the
        // route gets no table entry.
        int q = oscillator.effect.builtInIndex;

        if (q < 0 && oscillator.effect.pluginIndex >= 0)
            q = EffectParameters::pluginIndexOffset + oscillator.effect.pluginIndex;

        // The table stores a position in oscillators, so that vector must not be reordered
        // afterwards.
        if (juce::isPositiveAndBelow (q, EffectParameters::indicesPerSlot))
            routing->oscillatorFor[(size_t) route.effectChild][(size_t) q] = (int) r;
    }

    for (const auto& child : objectNode)
    {
        if (!child.hasType (TreeKeys::axisBinding))
            continue;

        EffectAxisBinding binding;
        binding.axis = (int) child[TreeKeys::bindAxis];

        if (!juce::isPositiveAndBelow (binding.axis, 3)
            || !EffectParameters::parseSlotParameter (child[TreeKeys::bindParam].toString(), binding.parameter))
            continue;

        // A binding is kept even when its slot is not in the chain; effectChild is then -1 and
        // must be checked before use as an index.
        binding.effectChild = routing->layout.findChild (binding.parameter.slotId);
        routing->effectAxisBindings.push_back (std::move (binding));
    }

    return routing;
}

// An oscillator whose node is gone keeps its last settings, and a node with a new target gets no
// oscillator here: that takes a new build.
void SetRouting::publishOscillatorSettings (const juce::ValueTree& objectNode) const
{
    for (const auto& route : oscillators)
    {
        juce::ValueTree last;

        for (const auto& child : objectNode)
            if (child.hasType (TreeKeys::lfo) && child[TreeKeys::lfoTarget].toString() == route.oscillator->target)
                last = child;

        if (last.isValid())
            route.oscillator->publishSettings (DocumentValues::readLfo (last));
    }
}

// The routing keeps its share of the ownership, so the pointer must not be used beyond the
// oscillator's life.
ModulationOscillator* SetRouting::findOscillator (const juce::String& target) const noexcept
{
    for (const auto& route : oscillators)
        if (route.oscillator->target == target)
            return route.oscillator.get();

    return nullptr;
}
