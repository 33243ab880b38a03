#include "inspector/effects/BuiltInEffectControls.h"

#include "audio/effects/EffectParameters.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

namespace
{
BuiltInEffectControls::Control control (const juce::Identifier& key, const char* label, float defaultValue,
                                        const char* suffix = "", int decimalsShown = -1)
{
    const auto range = EffectParameters::rangeFor (key.toString());
    // Defaults are single-precision values widened to double, as the engine keeps them.
    return { key, label, (double) range.min, (double) range.max, (double) defaultValue, suffix, decimalsShown };
}
} // namespace

std::vector<BuiltInEffectControls::Control> BuiltInEffectControls::controlsFor (int effectType)
{
    switch ((EffectType) effectType)
    {
        case EffectType::Delay:
            return { control (TreeKeys::delayTime, "Delay Time", 300.0f, " ms", 0),
                     control (TreeKeys::feedback, "Feedback", 0.4f), control (TreeKeys::mix, "Mix", 0.3f) };
        case EffectType::Reverb:
            return { control (TreeKeys::roomSize, "Room Size", 0.6f), control (TreeKeys::damping, "Damping", 0.5f),
                     control (TreeKeys::mix, "Mix", 0.3f) };
        case EffectType::Chorus:
            return { control (TreeKeys::chorusRate, "Rate", 1.0f, " Hz", 1), control (TreeKeys::chorusDepth, "Depth", 0.25f),
                     control (TreeKeys::mix, "Mix", 0.5f) };
        case EffectType::Distortion:
            return { control (TreeKeys::drive, "Drive", 0.5f), control (TreeKeys::mix, "Mix", 0.5f) };
        case EffectType::Plugin:
            break;
    }
    return {};
}

juce::String BuiltInEffectControls::slotName (int effectType, const juce::String& pluginName)
{
    switch ((EffectType) effectType)
    {
        case EffectType::Delay:
            return "Delay";
        case EffectType::Reverb:
            return "Reverb";
        case EffectType::Chorus:
            return "Chorus";
        case EffectType::Distortion:
            return "Distortion";
        case EffectType::Plugin:
            return pluginName.isEmpty() ? juce::String ("Plugin") : pluginName;
    }
    return "Unknown";
}

juce::ValueTree BuiltInEffectControls::makeEffect (int effectType)
{
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effect.setProperty (TreeKeys::effectType, effectType, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    for (const auto& c : controlsFor (effectType))
        effect.setProperty (c.key, c.defaultValue, nullptr);
    return effect;
}
