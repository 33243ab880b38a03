/*
 * Paints a one-line caption naming the tree whose effects the page belongs to, and repaints when
 * that tree is set.
 */
#include "inspector/EffectsTabPlaceholder.h"

#include "model/TreeKeys.h"

EffectsTabPlaceholder::EffectsTabPlaceholder (Composition& compositionToUse, AudioEngine* engine)
    : composition (compositionToUse)
    , audioEngine (engine)
{
    juce::ignoreUnused (composition, audioEngine);
}

void EffectsTabPlaceholder::setTargetTree (const juce::ValueTree& tree)
{
    target = tree;
    repaint();
}

void EffectsTabPlaceholder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff888888));
    g.setFont (13.0f);
    // An unset target has no properties, so it reads as an empty name and shows plain "Effects".
    const auto name = target.getProperty (TreeKeys::name).toString();
    g.drawFittedText (name.isEmpty() ? juce::String ("Effects") : "Effects of " + name, getLocalBounds().reduced (4),
                      juce::Justification::centredTop, 2);
}
