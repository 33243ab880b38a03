/*
 * Paints a ruler of seconds, the Spaces as bars and a playhead line, at one fixed scale that also
 * turns mouse positions back into times. The Spaces are read from the composition at each paint
 * and no listener is registered here, so a changed Space shows with the next repaint.
 */
#include "app/SpaceTimeline.h"

#include "app/KivrenLookAndFeel.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

SpaceTimeline::SpaceTimeline (Composition& compositionToShow)
    : composition (compositionToShow)
{
}

void SpaceTimeline::setPlayheadTime (double seconds)
{
    playhead = seconds;
    repaint();
}

void SpaceTimeline::mouseDown (const juce::MouseEvent& e)
{
    playhead = e.position.x / pixelsPerSecond;
    repaint();
}

void SpaceTimeline::mouseDrag (const juce::MouseEvent& e)
{
    // A drag goes on reporting positions after the pointer has left the component; those beyond
    // the left edge are negative and are held at 0.
    playhead = juce::jmax (e.position.x / pixelsPerSecond, 0.0);
    repaint();
}

void SpaceTimeline::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground));

    // The ruler: a line every second, a label every five.
    g.setColour (juce::Colour (KivrenLookAndFeel::secondaryText));
    g.setFont (juce::Font (10.0f));

    for (int c = 0; (double) w / pixelsPerSecond > (double) c; ++c)
    {
        const auto x = (int) (pixelsPerSecond * c);
        g.drawVerticalLine (x, 0.0f, (float) h);

        if (c % 5 == 0)
            g.drawText (juce::String (c) + "s", x + 2, 0, 30, 12, juce::Justification::centredLeft, true);
    }

    // One bar per Space, as long as its duration.
    for (int i = 0; i < composition.getSpaceCount(); ++i)
    {
        const auto space = composition.getSpace (i);
        const auto y = (float) (firstBarY + barSpacing * i);
        // A Space without a duration counts as 0 seconds, and one of 10 seconds is 200 pixels
        // long. A negative duration is cut to an empty bar below.
        const auto barWidth = (float) ((double) space.getProperty (TreeKeys::duration, 0.0) * pixelsPerSecond);
        const auto colour = juce::Colour::fromString (space[TreeKeys::colour].toString());
        const juce::Rectangle<float> bar (0.0f, y, juce::jmax (0.0f, barWidth), (float) barHeight);

        g.setColour (colour.withAlpha (0.4f));
        g.fillRoundedRectangle (bar, 4.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (bar, 4.0f, 1.0f);
        g.setColour (juce::Colour (KivrenLookAndFeel::text));
        g.setFont (juce::Font (11.0f));
        g.drawText (ShownName::of (space[TreeKeys::name].toString()), bar.withTrimmedLeft (4.0f).withTrimmedRight (4.0f),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colours::white);
    g.drawVerticalLine ((int) (playhead * pixelsPerSecond), 0.0f, (float) h);
}
