#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

enum class EffectIconKind : int
{
    Up = 0,
    Down = 1,
    Delete = 2,
    OpenEditor = 3,
    EditParameters = 4
};

// A small drawn icon button of an effect slot: up, down, delete, open the
// plug-in's editor, edit its exposed parameters.
class EffectIconButton final : public juce::Button
{
public:
    EffectIconButton (const juce::String& buttonName, EffectIconKind kind);

    EffectIconKind getKind() const noexcept { return kind; }

    // The icon's colour: dim when disabled, bright under the mouse.
    static juce::Colour colourFor (bool enabled, bool highlighted);

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const EffectIconKind kind;
};
