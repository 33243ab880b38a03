/*
 * Derives what an effect slot shows, and the first contents of a new effect, from the built-in
 * effect table. The sliders and a new node take their defaults from the same rows, so a fresh
 * effect holds the values its sliders would show anyway. A type without a row gets no controls.
 */
#include "inspector/effects/BuiltInEffectControls.h"

#include "model/BuiltInEffectTable.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

std::vector<BuiltInEffectControls::Control> BuiltInEffectControls::controlsFor (int effectType)
{
    std::vector<Control> controls;

    if (const auto* row = BuiltInEffectTable::find (effectType))
        for (const auto& p : *row)
            // The row's single-precision values widened to double, as the engine keeps them.
            controls.push_back (
                { *p.key, p.label, (double) p.minimum, (double) p.maximum, (double) p.defaultValue, p.suffix, p.decimalsShown });

    return controls;
}

juce::String BuiltInEffectControls::slotName (int effectType, const juce::String& pluginName)
{
    // The table is asked first, so the plug-in name counts only for a type that has no row.
    if (const auto* row = BuiltInEffectTable::find (effectType))
        return row->name;

    if (effectType == (int) EffectType::Plugin)
        return pluginName.isEmpty() ? juce::String ("Plugin") : pluginName;

    return "Unknown";
}

juce::ValueTree BuiltInEffectControls::makeEffect (int effectType)
{
    juce::ValueTree effect (TreeKeys::effect);
    // The node belongs to no document yet, so its properties are set without an undo manager.
    effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effect.setProperty (TreeKeys::effectType, effectType, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    for (const auto& c : controlsFor (effectType))
        effect.setProperty (c.key, c.defaultValue, nullptr);
    return effect;
}
