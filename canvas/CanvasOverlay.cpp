/*
 * Works out and paints the canvas's decorations from the arguments alone. For the height plane,
 * heightPlaneLevel turns the selection into one height and drawHeightPlane projects the unit
 * square at that height to the screen. The icons derive their strokes from the given bounds, so
 * they scale with the button, and they use whatever colour the caller has set.
 */
#include "canvas/CanvasOverlay.h"

#include "app/KivrenLookAndFeel.h"
#include "canvas/CanvasProjection.h"
#include "model/PathPoints.h"
#include "model/SelectionManager.h"
#include "model/TreeKeys.h"

namespace
{
const juce::Colour rubberBandColour{ KivrenLookAndFeel::selectionFill };
const juce::Colour heightPlaneFill{ 0x0dffff66 };
const juce::Colour heightPlaneOutline{ 0x33ffff66 };
} // namespace

// The height may be written even when the result is false, as for an object at height 0, so
// callers must go by the result.
bool CanvasOverlay::heightPlaneLevel (const juce::ValueTree& objects, const SelectionManager& selection, float& height)
{
    const auto primary = selection.getPrimary();
    if (primary.isEmpty())
        return false;

    const auto object = objects.getChildWithProperty (TreeKeys::uuid, primary);
    if (!object.isValid())
        return false;

    height = (float) (double) object[TreeKeys::posY];

    // The selected point is numbered in the order the path is drawn.
    const auto point = selection.getSelectedPathPoint();
    if (point >= 0)
    {
        const auto points = PathPoints::inOrder (object);
        // An index past the end of the path, such as 3 in a path of three points, leaves the
        // object's own height in place.
        if (point < points.size())
            height = (float) (double) points[point][TreeKeys::posY];
    }

    // At floor level there is no height to show, so no plane is drawn.
    return height > 0.001f;
}

void CanvasOverlay::drawHeightPlane (juce::Graphics& g, const CanvasCamera& camera, const juce::ValueTree& objects,
                                     const SelectionManager& selection)
{
    float y = 0.0f;
    if (!heightPlaneLevel (objects, selection, y))
        return;

    juce::Path plane;
    // The corners go round the square in order; any other order would make the outline cross
    // itself.
    plane.startNewSubPath (camera.planeToScreen (projectIsometric (0.0f, y, 0.0f)));
    plane.lineTo (camera.planeToScreen (projectIsometric (1.0f, y, 0.0f)));
    plane.lineTo (camera.planeToScreen (projectIsometric (1.0f, y, 1.0f)));
    plane.lineTo (camera.planeToScreen (projectIsometric (0.0f, y, 1.0f)));
    plane.closeSubPath();

    g.setColour (heightPlaneFill);
    g.fillPath (plane);
    g.setColour (heightPlaneOutline);
    g.strokePath (plane, juce::PathStrokeType (1.0f));
}

void CanvasOverlay::drawRubberBand (juce::Graphics& g, juce::Rectangle<float> band)
{
    g.setColour (rubberBandColour);
    g.drawRect (band, 1.0f);
    // withAlpha replaces the colour's alpha, so the fill is at a tenth whatever the outline's is.
    g.setColour (rubberBandColour.withAlpha (0.1f));
    g.fillRect (band);
}

void CanvasOverlay::drawButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, bool down)
{
    // Pressed is tested first because a pressed button is normally under the pointer too.
    g.setColour (juce::Colour (down          ? KivrenLookAndFeel::mutedGrey
                               : highlighted ? KivrenLookAndFeel::outlineHighlighted
                                             : KivrenLookAndFeel::outline));
    g.fillRoundedRectangle (bounds, 4.0f);
}

juce::Colour CanvasOverlay::iconColour (bool highlighted)
{
    return juce::Colour (highlighted ? KivrenLookAndFeel::text : KivrenLookAndFeel::softText);
}

void CanvasOverlay::drawViewToggleIcon (juce::Graphics& g, juce::Rectangle<float> bounds, CanvasViewMode current)
{
    // The margin is capped at half of each side, so a width of 8 shrinks by 4 on each side to 0
    // and never below.
    const auto area = bounds.reduced (juce::jmin (5.0f, bounds.getWidth() * 0.5f), juce::jmin (5.0f, bounds.getHeight() * 0.5f));
    const auto c = area.getCentre();
    const auto r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;

    if (current == CanvasViewMode::Isometric)
    {
        g.drawRect (juce::Rectangle<float> (c.x - r, c.y - 0.75f * r, 2.0f * r, 1.5f * r), 1.5f);
        g.drawLine (c.x - r, c.y, c.x + r, c.y, 1.5f);
        const auto s = 0.15f * r;
        g.drawLine (c.x - s, c.y, c.x + s, c.y, 1.0f);
        g.drawLine (c.x, c.y - s, c.x, c.y + s, 1.0f);
        return;
    }

    const auto a = 0.9f * r;
    const auto h = a / 2.0f;
    const auto d = r / 2.0f;
    // The cube is 2h + d tall, and cy is the middle of its top face, placed so that the whole is
    // centred. With r = 10, h is 4.5 and d is 5, so cy lies 2.5 above the centre and the cube
    // spans 7 above to 7 below.
    const auto cy = c.y - (2.0f * h + d) / 2.0f + h;

    juce::Path top;
    top.startNewSubPath (c.x, cy - h);
    top.lineTo (c.x + a, cy);
    top.lineTo (c.x, cy + h);
    top.lineTo (c.x - a, cy);
    top.closeSubPath();
    g.strokePath (top, juce::PathStrokeType (1.5f));

    // Three uprights drop from the left, right and front corners and two edges join their feet.
    // The back corner's upright is left out.
    g.drawLine (c.x - a, cy, c.x - a, cy + d, 1.5f);
    g.drawLine (c.x + a, cy, c.x + a, cy + d, 1.5f);
    g.drawLine (c.x, cy + h, c.x, cy + h + d, 1.5f);
    g.drawLine (c.x - a, cy + d, c.x, cy + h + d, 1.5f);
    g.drawLine (c.x + a, cy + d, c.x, cy + h + d, 1.5f);
}

void CanvasOverlay::drawIconButtonIcon (juce::Graphics& g, juce::Rectangle<float> bounds, int kind)
{
    const auto c = bounds.getCentre();
    const auto s = 0.3f * juce::jmin (bounds.getWidth(), bounds.getHeight());

    // Both kinds share the horizontal bar, and only kind 0 adds the upright. Every other kind, not
    // just 2, goes on to the brackets.
    if (kind == 0 || kind == 1)
    {
        g.drawLine (c.x - s, c.y, c.x + s, c.y, 1.5f);
        if (kind == 0)
            g.drawLine (c.x, c.y - s, c.x, c.y + s, 1.5f);
        return;
    }

    const auto a = 0.9f * s;
    const auto b = 0.35f * s;

    // The signs pick the four corners. With s = 10 each corner lies 9 from the centre on both axes
    // and its arms run in to 3.5, leaving a gap of 7 between facing arms.
    for (const auto sx : { -1.0f, 1.0f })
        for (const auto sy : { -1.0f, 1.0f })
        {
            const juce::Point<float> corner (c.x + sx * a, c.y + sy * a);
            g.drawLine (corner.x, corner.y, c.x + sx * b, corner.y, 1.5f);
            g.drawLine (corner.x, corner.y, corner.x, c.y + sy * b, 1.5f);
        }
}
