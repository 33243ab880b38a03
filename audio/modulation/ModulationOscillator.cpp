/*
 * Resolves a target text to what it modulates, then runs an LFO whose settings arrive from another
 * thread. The message thread stamps each set of settings with a new version and publishes it;
 * advance compares that version with the last one applied and touches the LFO's settings when they
 * differ.
 */
#include "audio/modulation/ModulationOscillator.h"

#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

ModulationOscillator::ModulationOscillator (const juce::String& targetText)
    : target (targetText)
{
    if (target == TreeKeys::posX.toString())
        axis = 0;
    else if (target == TreeKeys::posY.toString())
        axis = 1;
    else if (target == TreeKeys::posZ.toString())
        axis = 2;

    if (axis >= 0)
    {
        kind = TargetKind::position;
        return;
    }

    // The names of the object's own parameters are tried before the slot form; a text that matches
    // neither keeps the kind none.
    for (int k = 0; k < ObjectSnapshot::numParameters; ++k)
    {
        if (SpaceObject::parameterKey ((SnapshotParameter) k).toString() == target)
        {
            kind = TargetKind::parameter;
            parameter = k;
            return;
        }
    }

    if (EffectParameters::parseSlotParameter (target, effect))
        kind = TargetKind::effect;
}

void ModulationOscillator::publishSettings (LfoSettings newSettings) noexcept
{
    // Versions count from 1 while appliedVersion starts at 0, so the first published settings are
    // seen as new.
    newSettings.version = nextVersion++;
    settings.publish (newSettings);
}

void ModulationOscillator::applySettingsNow (const LfoSettings& newSettings)
{
    publishSettings (newSettings);
    apply (newSettings);
    // Marks the version just published as applied, so the next advance does not apply it again.
    appliedVersion = nextVersion - 1;
}

void ModulationOscillator::prepare (double sampleRate) { lfo.setSampleRate (sampleRate); }

void ModulationOscillator::apply (const LfoSettings& s) noexcept
{
    lfo.setRate (s.rate);
    lfo.setDepth (s.depth);
    lfo.setShape (s.shape);
    lfo.setPhase (s.phase);

    // Settings without an offset or slew leave the LFO's present value in place.
    if (s.hasOffset)
        lfo.setOffset (s.offset);

    if (s.hasSlew)
        lfo.setSlew (s.slew);
}

float ModulationOscillator::advance (int numSamples) noexcept
{
    const auto& latest = settings.read();

    if (latest.version != appliedVersion)
    {
        apply (latest);
        appliedVersion = latest.version;
    }

    const float output = lfo.advance (numSamples);
    shownValue.store (lfo.getCurrentValue(), std::memory_order_relaxed);
    return output;
}
