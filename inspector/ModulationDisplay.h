#pragma once

#include "audio/engine/EngineReadouts.h"
#include "inspector/InspectorContent.h"

// What modulation does to the shown object's sliders, for the eye:
// - labels and looks: a slider bound to an axis is disabled, greyed and
//   labelled with its axis ("Filter [Y]:"), a MIDI-mapped one shows its
//   controller ("Gain CC:7:");
// - the live display, polled at 30 Hz from the engine's read-outs: a halo
//   marker ("lfoActive", "gravityActive") on a slider whose parameter an LFO
//   or gravity moves right now, and axis-bound sliders following the value
//   the object's (modulated) position gives them.
// It never writes the document. Message thread only.
class ModulationDisplay
{
public:
    static constexpr const char* lfoActiveProperty = "lfoActive";
    static constexpr const char* gravityActiveProperty = "gravityActive";
    // A modulation at or below this is shown as none.
    static constexpr float activityThreshold = 0.001f;

    // Without read-outs the markers stay off and bound sliders follow the stored position.
    ModulationDisplay (InspectorContent& content, const EngineReadouts* readouts);

    // Labels and looks of the sliders for the object; plain for an invalid
    // tree (several objects or the Space shown).
    void refreshLabels (const juce::ValueTree& object);
    // One tick of the live display for the shown object.
    void poll (const juce::ValueTree& object);
    // Takes every LFO and gravity marker off, for a form the display does not poll.
    void clearMarkers();

private:
    // A slider and the key it shows.
    struct SliderKey
    {
        juce::Slider* slider;
        const juce::Identifier* key;
    };

    struct Follower
    {
        juce::Slider* slider;
        const juce::Identifier* key;
        double minimum, maximum;
    };

    static void setMarker (juce::Slider& slider, const char* property, float amount);
    void showBound (juce::Slider& slider, int axis, const juce::String& labelText);
    void showFree (juce::Slider& slider, const juce::String& labelText, const juce::ValueTree& object,
                   const juce::Identifier& key);

    InspectorContent& content;
    const EngineReadouts* readouts;
    std::vector<SliderKey> polled;
    std::vector<Follower> followers;
    std::vector<SliderKey> labelled;
};
