#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The title bar of an inspector section: a click collapses or expands it.
// Stands in for the shared section header widget until that one is in.
class SectionHeaderStandIn : public juce::Component
{
public:
    explicit SectionHeaderStandIn (const juce::String& headerTitle)
        : title (headerTitle)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        collapsed = !collapsed;
        repaint();
        if (onToggle)
            onToggle();
    }

    void paint (juce::Graphics& g) override
    {
        auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xff888888));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (title, bounds.withWidth (juce::jmax (bounds.getWidth() - 18.0f, 0.0f)), juce::Justification::centredLeft,
                    true);
        const auto cx = bounds.getRight() - 9.0f;
        const auto cy = bounds.getCentreY();
        juce::Path triangle;
        if (collapsed)
            triangle.addTriangle (cx - 2.1f, cy - 3.5f, cx - 2.1f, cy + 3.5f, cx + 2.8f, cy);
        else
            triangle.addTriangle (cx - 3.5f, cy - 2.1f, cx + 3.5f, cy - 2.1f, cx, cy + 2.8f);
        g.fillPath (triangle);
    }

    bool collapsed = false;
    std::function<void()> onToggle;
    juce::String title;
};
