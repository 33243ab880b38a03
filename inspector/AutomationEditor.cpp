/*
 * Draws an automation path as a curve with a dot on each keyframe, and turns mouse positions back
 * into keyframes. Painting, hit testing and editing share the same four conversions between pixels
 * and time or value, so a click lands on what is drawn. A press sets the selected index, a drag
 * moves the keyframe at that index, and a new path clears it.
 */
#include "inspector/AutomationEditor.h"

#include "app/KivrenLookAndFeel.h"

namespace
{
const juce::Colour automationBackground{ KivrenLookAndFeel::windowBackground };
const juce::Colour curve{ KivrenLookAndFeel::orangeAccent };
} // namespace

void AutomationEditor::setPath (AutomationPath* pathToEdit)
{
    path = pathToEdit;
    // An index into the former path could point at another keyframe of the new one, or past its
    // end.
    selectedIndex = -1;
    repaint();
}

void AutomationEditor::setPlayheadTime (double seconds)
{
    playhead = seconds;
    repaint();
}

double AutomationEditor::getTimelineLength() const
{
    const auto end = path != nullptr ? path->getEndTime() : 0.0;
    // The fallback keeps the divisor in timeToX above zero. On an empty path 2.5 s lies at a
    // quarter of the width.
    return end > 0.0 ? end : defaultLength;
}

// A component with no width or height yet maps everything to its edge
// instead of dividing by zero.
float AutomationEditor::timeToX (double time) const { return (float) (time / getTimelineLength() * getWidth()); }

double AutomationEditor::xToTime (float x) const { return getWidth() > 0 ? (double) x / getWidth() * getTimelineLength() : 0.0; }

float AutomationEditor::valueToY (float value) const { return (1.0f - value) * (float) getHeight(); }

float AutomationEditor::yToValue (float y) const
{
    // Pixels count downwards and values upwards: at height 200, y 50 gives 0.75. The limit holds a
    // drag beyond the top or bottom edge within 0 to 1.
    return getHeight() > 0 ? juce::jlimit (0.0f, 1.0f, 1.0f - y / (float) getHeight()) : 0.0f;
}

void AutomationEditor::paint (juce::Graphics& g)
{
    g.fillAll (automationBackground);
    g.setColour (juce::Colour (KivrenLookAndFeel::gridLine));

    for (int i = 1; i <= 3; ++i)
        g.drawHorizontalLine (getHeight() * i / 4, 0.0f, (float) getWidth());

    if (path == nullptr || path->getNumKeyframes() == 0)
        return;

    const auto& keyframes = path->getKeyframes();
    juce::Path line;

    for (size_t i = 0; i < keyframes.size(); ++i)
    {
        const juce::Point<float> point (timeToX (keyframes[i].time), valueToY (keyframes[i].x));

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    g.setColour (curve);
    g.strokePath (line, juce::PathStrokeType (2.0f));

    for (size_t i = 0; i < keyframes.size(); ++i)
    {
        g.setColour ((int) i == selectedIndex ? juce::Colours::white : curve);
        g.fillEllipse (
            juce::Rectangle<float> (dotSize, dotSize).withCentre ({ timeToX (keyframes[i].time), valueToY (keyframes[i].x) }));
    }

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.drawVerticalLine ((int) timeToX (playhead), 0.0f, (float) getHeight());
}

AutomationKeyframe AutomationEditor::keyframeAt (juce::Point<float> position) const
{
    AutomationKeyframe k;
    k.time = xToTime (position.x);
    // The vertical position sets x and y alike and z is fixed at 0.5, for a moved keyframe as for
    // a new one.
    k.x = k.y = yToValue (position.y);
    k.z = 0.5f;
    return k;
}

void AutomationEditor::mouseDown (const juce::MouseEvent& e)
{
    if (path == nullptr)
        return;

    selectedIndex = -1;
    const auto& keyframes = path->getKeyframes();

    for (size_t i = 0; i < keyframes.size(); ++i)
    {
        const juce::Point<float> point (timeToX (keyframes[i].time), valueToY (keyframes[i].x));

        if (point.getDistanceFrom (e.position) < hitDistance)
        {
            selectedIndex = (int) i;
            break;
        }
    }

    // Without a size, every click would convert to time 0 and value 0.
    if (selectedIndex < 0 && e.mods.isLeftButtonDown() && getWidth() > 0 && getHeight() > 0)
        path->insertKeyframe (keyframeAt (e.position));

    repaint();
}

void AutomationEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (path == nullptr || selectedIndex < 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    path->moveKeyframe (selectedIndex, keyframeAt (e.position));
    repaint();
}
