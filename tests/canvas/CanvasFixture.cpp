/*
 * Drives the canvas by calling its mouse handlers directly with built events, so no window or real
 * pointer is needed. World positions become pixels in screenOf, and press, dragTo and release wrap
 * those pixels in events made by mouse; drag and doubleClick are sequences of these. Menu
 * callbacks queue up in the order they were opened, and answerMenu runs the oldest.
 */
#include "CanvasFixture.h"

#include "canvas/CanvasProjection.h"
#include "canvas/CanvasRenderer.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"

const juce::ModifierKeys CanvasFixture::shift{ juce::ModifierKeys::shiftModifier };

CanvasFixture::CanvasFixture()
{
    // Setting the size also fits the camera; the tests count on the front zoom this gives, 0.95 *
    // 720 / 800 = 0.855.
    canvas.setSize (1280, 720);
    canvas.setMenuLauncher ([this] (const juce::PopupMenu&, std::function<void (int)> chosen)
                            { menus.push_back (std::move (chosen)); });
}

// Passing no undo manager keeps these edits out of the undo history. The returned tree is a handle
// to the node in the document, so a test can read later changes through it.
juce::ValueTree CanvasFixture::addObject (int type, float x, float y, float z, const juce::String& name)
{
    auto node = createDefaultSpaceObject (name, type);
    node.setProperty (TreeKeys::posX, (double) x, nullptr);
    node.setProperty (TreeKeys::posY, (double) y, nullptr);
    node.setProperty (TreeKeys::posZ, (double) z, nullptr);
    objects().appendChild (node, nullptr);
    return node;
}

// Points without a given index take their place instead: three points with indices { 5 } get 5, 1
// and 2.
juce::ValueTree CanvasFixture::addPath (const std::vector<CanvasRenderer::Position>& points, std::vector<int> indices)
{
    auto path = addObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f, "Path");

    for (size_t i = 0; i < points.size(); ++i)
        path.appendChild (PathPoints::create (i < indices.size() ? indices[i] : (int) i, points[i].x, points[i].y, points[i].z),
                          nullptr);

    return path;
}

// Uses the current view and camera, so a pixel taken before a zoom, resize or view switch no
// longer fits afterwards.
juce::Point<float> CanvasFixture::screenOf (float x, float y, float z) const
{
    return canvas.getCamera().planeToScreen (CanvasRenderer::project ({ x, y, z }, canvas.getViewMode()));
}

juce::MouseEvent CanvasFixture::mouse (juce::Point<float> position, juce::ModifierKeys mods, int clicks) const
{
    // MouseEvent wants a non-const component, while this method is const.
    auto& self = const_cast<SpatialCanvas&> (canvas);
    const auto now = juce::Time::getCurrentTime();
    // The event's own position and time also serve as those of the mouse-down, so
    // getDistanceFromDragStart gives 0 even for a drag event.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &self, &self, now, position, now,
                             clicks, false);
}

void CanvasFixture::press (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    canvas.mouseDown (mouse (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks));
}

void CanvasFixture::dragTo (juce::Point<float> to, juce::ModifierKeys mods)
{
    canvas.mouseDrag (mouse (to, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
}

void CanvasFixture::release (juce::Point<float> at, juce::ModifierKeys mods) { canvas.mouseUp (mouse (at, mods)); }

void CanvasFixture::drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> via, juce::ModifierKeys mods)
{
    press (from, mods);
    // With no points in via the release lands on the press position, which is how click works.
    auto last = from;
    for (auto p : via)
    {
        dragTo (p, mods);
        last = p;
    }
    release (last, mods);
}

void CanvasFixture::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods, 1);
    release (at, mods);
    press (at, mods, 2);
    release (at, mods);
    // JUCE calls mouseDoubleClick after the second mouse-up, so it comes last here as well.
    canvas.mouseDoubleClick (mouse (at, mods, 2));
}

bool CanvasFixture::answerMenu (int id)
{
    if (menus.empty())
        return false;

    // Taken out of the queue before it runs, so a callback that opens another menu simply adds it
    // at the end.
    auto chosen = std::move (menus.front());
    menus.pop_front();
    chosen (id);
    return true;
}

juce::StringArray CanvasFixture::selected() const
{
    juce::StringArray result;
    for (const auto& uuid : canvas.selectionManager.getSelectedUuids())
        result.add (uuid);
    return result;
}
