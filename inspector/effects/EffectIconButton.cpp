/*
 * Draws the small icons of an effect slot as vector strokes, scaled to the button. Painting picks
 * a colour from the enabled and hover state, derives a centre and a half-size s from the bounds,
 * then draws the shape for the kind fixed at construction. A pressed button looks the same as a
 * hovered one.
 */
#include "inspector/effects/EffectIconButton.h"

#include "app/KivrenLookAndFeel.h"

EffectIconButton::EffectIconButton (const juce::String& buttonName, EffectIconKind iconKind)
    : juce::Button (buttonName)
    , kind (iconKind)
{
}

juce::Colour EffectIconButton::colourFor (bool enabled, bool highlighted)
{
    // Disabled wins over hover, so a greyed icon does not light up under the mouse.
    if (!enabled)
        return juce::Colour (KivrenLookAndFeel::mutedGrey);
    return juce::Colour (highlighted ? KivrenLookAndFeel::brightText : KivrenLookAndFeel::secondaryText);
}

void EffectIconButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (colourFor (isEnabled(), highlighted));

    auto r = getLocalBounds().toFloat().reduced (4.0f);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    const float cx = r.getCentreX();
    const float cy = r.getCentreY();
    // Half the icon's width. A 24 by 24 button leaves 16 inside the margin, so s is 6.4.
    float s = 0.4f * juce::jmin (r.getWidth(), r.getHeight());

    switch (kind)
    {
        case EffectIconKind::Up:
        case EffectIconKind::Down:
        {
            // Screen y grows downwards: with flip 1 the ends lie s / 2 below the centre and the
            // tip s / 2 above it, and -1 mirrors that.
            const float flip = kind == EffectIconKind::Up ? 1.0f : -1.0f;
            juce::Path arrow;
            arrow.startNewSubPath (cx - s, cy + flip * s / 2.0f);
            arrow.lineTo (cx, cy - flip * s / 2.0f);
            arrow.lineTo (cx + s, cy + flip * s / 2.0f);
            g.strokePath (arrow, juce::PathStrokeType (1.5f));
            break;
        }
        case EffectIconKind::Delete:
            // The cross is drawn smaller than the other icons: 6.4 becomes 4.16.
            s *= 0.65f;
            g.drawLine (cx - s, cy - s, cx + s, cy + s, 1.5f);
            g.drawLine (cx + s, cy - s, cx - s, cy + s, 1.5f);
            break;
        case EffectIconKind::OpenEditor:
        {
            // A window outline 1.6 s high, centred by starting 0.8 s above the middle, with a
            // title-bar line below its top edge.
            const float top = cy - 0.8f * s;
            g.drawRoundedRectangle (cx - s, top, 2.0f * s, 1.6f * s, 1.5f, 1.5f);
            const float y1 = top + 0.45f * s;
            g.drawLine (cx - s, y1, cx + s, y1, 1.5f);
            break;
        }
        case EffectIconKind::EditParameters:
        {
            // Three slider tracks, each with a knob at a different place. The knobs stay 4 pixels
            // wide at any button size, hence the shift by 2 to centre them.
            const float heights[] = { cy - 0.6f * s, cy, cy + 0.6f * s };
            const float dots[] = { cx + 0.3f * s, cx - 0.4f * s, cx + 0.1f * s };
            for (int i = 0; i < 3; ++i)
            {
                g.drawLine (cx - s, heights[i], cx + s, heights[i], 1.2f);
                g.fillEllipse (dots[i] - 2.0f, heights[i] - 2.0f, 4.0f, 4.0f);
            }
            break;
        }
    }
}
