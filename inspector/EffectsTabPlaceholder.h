#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class AudioEngine;
class Composition;

// The "Effects" page until the effect chain editor takes its place: it shows
// which object or Space the page belongs to.
class EffectsTabPlaceholder : public juce::Component
{
public:
    EffectsTabPlaceholder (Composition& composition, AudioEngine* audioEngine);

    // The object or Space whose chain the page edits.
    void setTargetTree (const juce::ValueTree& tree);
    const juce::ValueTree& getTargetTree() const { return target; }

    void paint (juce::Graphics& g) override;

private:
    Composition& composition;
    AudioEngine* audioEngine;
    juce::ValueTree target;
};
