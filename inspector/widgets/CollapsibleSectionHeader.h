#pragma once

#include "app/KivrenLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The title bar of an inspector section: a click anywhere on it collapses or
// expands the section, shown by a small triangle at its right end.
class CollapsibleSectionHeader : public juce::Component
{
public:
    explicit CollapsibleSectionHeader (const juce::String& sectionTitle);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    bool collapsed = false;
    // Run after every click, once the state has flipped.
    std::function<void()> onToggle;
    // The owner may change it and repaint.
    juce::String title;

    static constexpr juce::uint32 colour = KivrenLookAndFeel::secondaryText;
    static constexpr float fontHeight = 11.0f;
    // The strip at the right end kept for the triangle.
    static constexpr float triangleSpace = 18.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapsibleSectionHeader)
};
