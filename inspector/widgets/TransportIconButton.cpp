/*
 * Builds the glyph for the button's kind as a single path around the centre, then fills it with
 * the colour from getGlyphColour. The toggle state changes the colour but not the shape.
 */
#include "inspector/widgets/TransportIconButton.h"

TransportIconButton::TransportIconButton (int iconKind)
    : juce::Button ({})
    , kind (iconKind)
{
}

juce::Colour TransportIconButton::getGlyphColour (bool highlighted) const
{
    juce::Colour c (idleColour);

    // Play and Stop stay at the idle colour even when toggled on; Record has a colour of its own
    // for both states.
    if ((kind == TransportIconKind::Loop || kind == TransportIconKind::ResetOnPlay) && getToggleState())
        c = juce::Colour (switchedOnColour);
    else if (kind == TransportIconKind::Record)
        c = juce::Colour (getToggleState() ? recordOnColour : recordOffColour);

    return highlighted ? c.brighter (hoverBrightening) : c;
}

void TransportIconButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (getGlyphColour (highlighted));

    const auto bounds = getLocalBounds().toFloat();
    const float cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const float cy = bounds.getY() + bounds.getHeight() * 0.5f;
    // The shorter side sets the scale, so a wide button does not stretch its glyph: at 40 by 20, s
    // is 6 and l is 4.5.
    const float s = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.3f;
    const float l = s * 0.75f;
    juce::Path glyph;

    switch (kind)
    {
        case TransportIconKind::Play:
            glyph.addTriangle (cx - 0.6f * l, cy - l, cx - 0.6f * l, cy + l, cx + 0.8f * l, cy);
            break;

        case TransportIconKind::Stop:
            glyph.addRectangle (juce::Rectangle<float> (1.3f * s, 1.3f * s).withCentre ({ cx, cy }));
            break;

        case TransportIconKind::Loop:
        {
            const float r = 0.8f * s;
            const float a = 0.35f * s;
            juce::Path circle;
            circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
            // The circle is turned into the outline of its stroke, since filling it directly would
            // give a solid disc. This call replaces what the glyph path holds, so the arrowheads
            // have to be added after it.
            juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath (glyph, circle);
            // The right arrowhead points down and the left one up, so the loop reads as clockwise.
            glyph.addTriangle (cx + r - a, cy - 1.3f * a, cx + r + a, cy - 1.3f * a, cx + r, cy + 0.8f * a);
            glyph.addTriangle (cx - r - a, cy + 1.3f * a, cx - r + a, cy + 1.3f * a, cx - r, cy - 0.8f * a);
            break;
        }

        case TransportIconKind::Record:
            glyph.addEllipse (cx - 0.7f * s, cy - 0.7f * s, 1.4f * s, 1.4f * s);
            break;

        case TransportIconKind::ResetOnPlay:
            glyph.addRectangle (juce::Rectangle<float> (0.2f * s, 2.0f * l).withCentre ({ cx - 0.7f * l, cy }));
            glyph.addTriangle (cx - 0.4f * l, cy, cx + l, cy - l, cx + l, cy + l);
            break;

        default:
            // An unknown kind draws nothing.
            return;
    }

    g.fillPath (glyph);
}
