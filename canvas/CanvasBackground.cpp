/*
 * Paints a picture on one face of the cube, clipped to that face. An invalid image draws nothing;
 * otherwise the view picks between an upright rectangle in front and an affine transform onto the
 * slanted back wall. Both take the face's corners through the camera, so the picture follows its
 * zoom and offset.
 */
#include "canvas/CanvasBackground.h"

#include "canvas/CanvasProjection.h"
#include "model/ModelTypes.h"

void CanvasBackground::draw (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, CanvasViewMode view,
                             int fitMode, float opacity)
{
    if (!image.isValid())
        return;

    if (view == CanvasViewMode::Front)
        drawFront (g, image, camera, fitMode, opacity);
    else
        drawIsometric (g, image, camera, fitMode, opacity);
}

void CanvasBackground::drawFront (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, int fitMode,
                                  float opacity)
{
    // Y grows upward in the Space but downward on screen, so the top left corner is (0, 1).
    const auto topLeft = camera.planeToScreen (projectFront (0.0f, 1.0f));
    const auto bottomRight = camera.planeToScreen (projectFront (1.0f, 0.0f));
    const juce::Rectangle<float> face (topLeft, bottomRight);

    juce::Graphics::ScopedSaveState saved (g);
    // Fill lets the picture overhang the face; this clip cuts off the excess.
    g.reduceClipRegion (juce::roundToInt (face.getX()), juce::roundToInt (face.getY()), juce::roundToInt (face.getWidth()),
                        juce::roundToInt (face.getHeight()));
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));

    // Without a flag for stretching or filling, the picture keeps its proportions and is shown
    // whole.
    const auto placement = fitMode == (int) BackgroundFitMode::Stretch ? juce::RectanglePlacement::stretchToFit
                           : fitMode == (int) BackgroundFitMode::Fill
                               ? juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred
                               : juce::RectanglePlacement::centred;

    g.drawImage (image, face, placement);
}

void CanvasBackground::drawIsometric (juce::Graphics& g, const juce::Image& image, const CanvasCamera& camera, int fitMode,
                                      float opacity)
{
    const auto corner = [&] (float x, float y) { return camera.planeToScreen (projectIsometric (x, y, 1.0f)); };
    const auto a = corner (0.0f, 0.0f); // bottom-left
    const auto b = corner (1.0f, 0.0f); // bottom-right
    const auto c = corner (1.0f, 1.0f); // top-right
    const auto d = corner (0.0f, 1.0f); // top-left
    const auto w = (float) image.getWidth();
    const auto h = (float) image.getHeight();

    // Restores the caller's clip and opacity on every return, including the early one below.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path wall;
    wall.startNewSubPath (a);
    wall.lineTo (b);
    wall.lineTo (c);
    wall.lineTo (d);
    wall.closeSubPath();
    g.reduceClipRegion (wall);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));

    juce::AffineTransform transform;

    if (fitMode == (int) BackgroundFitMode::Stretch)
    {
        // Three point pairs fix an affine map: the image's top left goes to d, top right to c and
        // bottom left to a. The fourth corner follows from these.
        transform = juce::AffineTransform::fromTargetPoints (0.0f, 0.0f, d.x, d.y, w, 0.0f, c.x, c.y, 0.0f, h, a.x, a.y);
    }
    else
    {
        // Lengths are measured along the wall's slanted edges in pixels, so the aspects compare in
        // the wall's own directions.
        const auto wallW = a.getDistanceFrom (b);
        const auto wallH = a.getDistanceFrom (d);
        const auto wallAspect = wallH > 0.001f ? wallW / wallH : 1.0f;
        const auto imageAspect = h > 0.001f ? w / h : 1.0f;

        if (fitMode == (int) BackgroundFitMode::Fill)
        {
            // Fill picks the centred part of the image that has the wall's aspect. For a 400 x 200
            // image on a square wall, sw is 200 and sx is 100, so the middle half covers the wall
            // and the clip hides the rest.
            float sx = 0.0f, sy = 0.0f, sw = w, sh = h;

            if (imageAspect > wallAspect)
            {
                sw = wallAspect * h;
                sx = (w - sw) * 0.5f;
            }
            else
            {
                sh = w / wallAspect;
                sy = (h - sh) * 0.5f;
            }

            transform = juce::AffineTransform::fromTargetPoints (sx, sy, d.x, d.y, sx + sw, sy, c.x, c.y, sx, sy + sh, a.x, a.y);
        }
        else
        {
            if (wallW <= 0.0f || wallH <= 0.0f || w <= 0.0f || h <= 0.0f)
                return;

            // The tighter side sets the scale. A 400 x 200 image on a 100 x 100 wall gets s = 0.25
            // and is placed at 100 x 50, with 25 left above and below.
            const auto s = imageAspect > wallAspect ? wallW / w : wallH / h;
            const auto fw = s * w;
            const auto fh = s * h;
            // Unit steps along the bottom and left edges; origin is the placed picture's bottom
            // left corner.
            const auto u = (b - a) / wallW;
            const auto v = (d - a) / wallH;
            const auto origin = a + u * ((wallW - fw) * 0.5f) + v * ((wallH - fh) * 0.5f);
            const auto topLeft = origin + v * fh;
            const auto topRight = origin + u * fw + v * fh;

            transform = juce::AffineTransform::fromTargetPoints (0.0f, 0.0f, topLeft.x, topLeft.y, w, 0.0f, topRight.x,
                                                                 topRight.y, 0.0f, h, origin.x, origin.y);
        }
    }

    g.drawImageTransformed (image, transform);
}
