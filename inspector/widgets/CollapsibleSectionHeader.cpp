#include "inspector/widgets/CollapsibleSectionHeader.h"

CollapsibleSectionHeader::CollapsibleSectionHeader (const juce::String& sectionTitle)
    : title (sectionTitle)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click only folds the section: the keyboard stays where the user left
    // it, and is not handed on to the first box of the panel.
    setMouseClickGrabsKeyboardFocus (false);
}

void CollapsibleSectionHeader::mouseDown (const juce::MouseEvent&)
{
    collapsed = !collapsed;
    repaint();

    if (onToggle)
        onToggle();
}

void CollapsibleSectionHeader::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (colour));
    g.setFont (juce::Font (fontHeight, juce::Font::bold));

    const auto titleArea = bounds.withWidth (juce::jmax (bounds.getWidth() - triangleSpace, 0.0f));
    if (!titleArea.isEmpty())
        g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    const float cx = bounds.getRight() - 9.0f;
    const float cy = bounds.getCentreY();
    juce::Path triangle;

    if (collapsed)
        triangle.addTriangle (cx - 2.1f, cy - 3.5f, cx - 2.1f, cy + 3.5f, cx + 2.8f, cy);
    else
        triangle.addTriangle (cx - 3.5f, cy - 2.1f, cx + 3.5f, cy - 2.1f, cx, cy + 2.8f);

    g.fillPath (triangle);
}
