#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A title and four buttons naming the built-in effects. The effects chain
// itself is edited on the effects tab; this panel is a plain layout.
// Kept for a compact view of the chain; the running program does not create it.
class FXChainEditor : public juce::Component
{
public:
    FXChainEditor();

    juce::Label& getTitle() noexcept { return title; }
    juce::TextButton& getButton (int index) noexcept { return *buttons[(size_t) index]; }
    static constexpr int numButtons = 4;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label title{ {}, "FX Chain" };
    juce::TextButton delay{ "Delay" }, reverb{ "Reverb" }, chorus{ "Chorus" }, distortion{ "Distortion" };
    std::array<juce::TextButton*, numButtons> buttons{ &delay, &reverb, &chorus, &distortion };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainEditor)
};
