#pragma once

#include "app/KivrenLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What a TransportIconButton draws.
struct TransportIconKind
{
    enum : int
    {
        Play = 0,
        Stop = 1,
        Loop = 2,
        Record = 3,
        ResetOnPlay = 4
    };
};

// A button drawn as a transport glyph (play, stop, loop, record, reset), grey
// when idle, blue for a switched-on loop or reset, red for record; brighter
// under the mouse. Its owner decides whether a click toggles it.
class TransportIconButton : public juce::Button
{
public:
    explicit TransportIconButton (int iconKind);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The colour the glyph is filled with in this state.
    juce::Colour getGlyphColour (bool highlighted) const;

    int kind;

    static constexpr juce::uint32 idleColour = KivrenLookAndFeel::dimText;
    static constexpr juce::uint32 switchedOnColour = KivrenLookAndFeel::cyanAccent;
    static constexpr juce::uint32 recordOnColour = KivrenLookAndFeel::recordRed;
    static constexpr juce::uint32 recordOffColour = KivrenLookAndFeel::recordRedDim;
    static constexpr float hoverBrightening = 0.4f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportIconButton)
};
