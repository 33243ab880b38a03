#include "canvas/CanvasRenderer.h"

#include "canvas/CanvasProjection.h"
#include "canvas/CanvasSpriteCache.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SelectionManager.h"
#include "model/TreeKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr int pathType = (int) ObjectType::Path;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr int numSpectrumBands = 64;
// The level ring grows with the level; a louder level than this draws the
// ring as at this level, so that it stays within the object's area.
constexpr float largestRingLevel = 2.0f;

const juce::Colour selectionColour{ 0x4433aaff };
const juce::Colour pointRingColour{ 0xff00aaee };
const juce::Colour nameColour{ 0xffeeeeee };
const juce::Colour gridColour{ 0x22ffffff };

bool isPath (const juce::ValueTree& node) { return (int) node[TreeKeys::type] == pathType; }

// One object of the frame's draw list.
struct DrawEntry
{
    juce::ValueTree tree;
    CanvasRenderer::Position position;
    float depth = 0.0f;
};

std::vector<DrawEntry> buildDrawList (const juce::ValueTree& objects, CanvasViewMode view, const EngineReadouts* engine)
{
    std::vector<DrawEntry> list;
    list.reserve ((size_t) objects.getNumChildren());

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        const auto position = CanvasRenderer::positionOf (child, engine);
        list.push_back ({ child, position, view == CanvasViewMode::Isometric ? position.x - position.z : 0.0f });
    }

    // Nearer objects, lower on the screen, are painted later; equal depths keep
    // child order.
    if (view == CanvasViewMode::Isometric)
        std::stable_sort (list.begin(), list.end(), [] (const DrawEntry& a, const DrawEntry& b) { return a.depth < b.depth; });

    return list;
}

// A point at an angle measured from the top, clockwise.
juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angleFromTop)
{
    const auto angle = angleFromTop - halfPi;
    return { centre.x + distance * std::cos (angle), centre.y + distance * std::sin (angle) };
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f };
}

juce::Point<float> pointPosition (const juce::ValueTree& point, CanvasViewMode view, const CanvasCamera& camera)
{
    const CanvasRenderer::Position position{ (float) (double) point[TreeKeys::posX], (float) (double) point[TreeKeys::posY],
                                             (float) (double) point[TreeKeys::posZ] };
    return camera.planeToScreen (CanvasRenderer::project (position, view));
}

float distanceSquared (juce::Point<float> a, juce::Point<float> b)
{
    const auto d = a - b;
    return d.x * d.x + d.y * d.y;
}

void drawGridLines (juce::Graphics& g, const CanvasCamera& camera, CanvasViewMode view, float step)
{
    const auto toScreen = [&] (float first, float second)
    {
        return camera.planeToScreen (view == CanvasViewMode::Front ? projectFront (first, second)
                                                                   : projectIsometricGround (first, second));
    };

    for (float t = 0.0f; t <= 1.001f; t += step)
    {
        g.drawLine (juce::Line<float> (toScreen (t, 0.0f), toScreen (t, 1.0f)), 1.0f);
        g.drawLine (juce::Line<float> (toScreen (0.0f, t), toScreen (1.0f, t)), 1.0f);
    }
}

// The kinds of picture the sprite cache keeps for the canvas.
enum SpriteKind
{
    bodySprite = 1,
    nameSprite,
    haloSprite,
    pointSprite,
    pathNameSprite,
    pathLineSprite,
    gridSprite
};

// Sizes in kept pictures are rounded to a quarter pixel, so that objects of
// nearly the same size share one picture.
int quarterPixels (float length) { return juce::roundToInt (length * 4.0f); }
float fromQuarterPixels (int quarters) { return (float) quarters * 0.25f; }

void paintBody (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, bool selected)
{
    const auto x0 = centre.x - size * 0.5f;
    const auto y0 = centre.y - size * 0.5f;

    g.setColour (colour.withAlpha (0.15f));
    g.fillEllipse (x0 - 0.3f * size, y0 - 0.3f * size, 1.6f * size, 1.6f * size);

    g.setColour (colour.withAlpha (0.8f));
    g.fillEllipse (x0, y0, size, size);

    if (selected)
    {
        g.setColour (selectionColour.withAlpha (0.8f));
        g.drawEllipse (x0 - 3.0f, y0 - 3.0f, size + 6.0f, size + 6.0f, 2.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.fillEllipse (centre.x - 0.2f * size, centre.y - 0.2f * size, 0.4f * size, 0.4f * size);
}

bool showsName (float size, const juce::String& name) { return size > 20.0f && name.isNotEmpty(); }

// The name below the body's centre, within the body's width.
void paintName (juce::Graphics& g, juce::Point<float> centre, float size, const juce::String& name)
{
    g.setColour (nameColour);
    g.setFont (juce::Font (juce::jmin (0.3f * size, 11.0f)));
    g.drawText (name, juce::Rectangle<float> (centre.x - size * 0.5f, centre.y + 0.2f * size, size, 16.0f),
                juce::Justification::centredTop, true);
}

void paintHalo (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float gravity)
{
    for (int i = 1; i <= 3; ++i)
    {
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f / (float) i * gravity)));
        const auto haloRadius = radius * (float) i * 0.6f * gravity + radius;
        g.drawEllipse (circle (centre, haloRadius), gravity + 1.0f);
    }
}

// A square area around an anchor, wide enough for a circle of this radius
// with its anti-aliased edge.
juce::Rectangle<int> squareAround (float radius)
{
    const auto half = (int) std::ceil (radius) + 2;
    return { -half, -half, 2 * half, 2 * half };
}

void drawBodyAndName (juce::Graphics& g, CanvasSpriteCache* sprites, juce::Point<float> centre, float size, juce::Colour colour,
                      const juce::String& name, bool selected)
{
    if (sprites == nullptr)
        return CanvasRenderer::drawObjectBody (g, centre.x, centre.y, size, colour, name, selected);

    const auto quarters = quarterPixels (size);
    const auto kept = fromQuarterPixels (quarters);
    // The glow reaches 0.8 of the size from the centre, the selection ring 4 pixels past the body.
    sprites->draw (g, { bodySprite, colour.getARGB(), quarters, selected ? 1 : 0 }, centre,
                   squareAround (juce::jmax (0.8f * kept, 0.5f * kept + 4.0f)),
                   [&] (juce::Graphics& target, juce::Point<float> at) { paintBody (target, at, kept, colour, selected); });

    if (!showsName (kept, name))
        return;

    const auto halfWidth = (int) std::ceil (0.5f * kept) + 2;
    const auto top = (int) std::floor (0.2f * kept) - 2;
    sprites->draw (g, { nameSprite, nameColour.getARGB(), quarters, 0, 0, name }, centre, { -halfWidth, top, 2 * halfWidth, 21 },
                   [&] (juce::Graphics& target, juce::Point<float> at) { paintName (target, at, kept, name); });
}
} // namespace

juce::Colour CanvasRenderer::defaultColourForType (int type)
{
    switch (type)
    {
        case 0:
            return juce::Colour (0xff00bfff);
        case 1:
            return juce::Colour (0xffff00ff);
        case 2:
            return juce::Colour (0xffffd700);
        case 3:
            return juce::Colour (0xff00ced1);
        default:
            return juce::Colour (0xffaaaaaa);
    }
}

juce::Colour CanvasRenderer::colourOf (const juce::ValueTree& object)
{
    const auto text = object[TreeKeys::colour].toString();
    return text.isEmpty() ? defaultColourForType ((int) object[TreeKeys::type]) : juce::Colour::fromString (text);
}

CanvasRenderer::Position CanvasRenderer::positionOf (const juce::ValueTree& object, const EngineReadouts* engine)
{
    CanvasRenderer::Position position;

    if (engine != nullptr && engine->getModulatedPosition (object[TreeKeys::uuid].toString(), position.x, position.y, position.z))
        return position;

    return { (float) (double) object[TreeKeys::posX], (float) (double) object[TreeKeys::posY],
             (float) (double) object[TreeKeys::posZ] };
}

float CanvasRenderer::objectSize (Position position, const CanvasCamera& camera, CanvasViewMode view)
{
    return view == CanvasViewMode::Front ? camera.zoom * 60.0f * (3.0f - 2.6f * position.z) : camera.zoom * 60.0f;
}

juce::Rectangle<int> CanvasRenderer::objectArea (juce::Point<float> centre, float size, float gravity, bool playing)
{
    const auto radius = 0.5f * size;
    // Glow and selection ring; the name box reaches 16 pixels below 0.2 of the size.
    auto reach = juce::jmax (0.8f * size, 0.5f * size + 4.0f, 0.2f * size + 18.0f);

    if (gravity > 0.01f)
        reach = juce::jmax (reach, radius * 1.8f * gravity + radius + 0.5f * (gravity + 1.0f));

    if (playing)
        reach = juce::jmax (reach, largestRingLevel * radius * 0.8f + radius + largestRingLevel + 0.5f);

    const auto half = (int) std::ceil (reach) + 2;
    const juce::Point<int> at (juce::roundToInt (centre.x), juce::roundToInt (centre.y));
    return { at.x - half, at.y - half, 2 * half, 2 * half };
}

juce::Point<float> CanvasRenderer::project (CanvasRenderer::Position position, CanvasViewMode view)
{
    return view == CanvasViewMode::Front ? projectFront (position.x, position.y)
                                         : projectIsometric (position.x, position.y, position.z);
}

//==============================================================================
void CanvasRenderer::drawObjects (juce::Graphics& g, juce::Rectangle<int>, const CanvasCamera& camera,
                                  const juce::ValueTree& objects, const SelectionManager& selection, CanvasViewMode view,
                                  const EngineReadouts* engine, CanvasSpriteCache* sprites)
{
    const auto list = buildDrawList (objects, view, engine);
    // Only what reaches into the area being drawn is drawn.
    const auto clip = g.getClipBounds();

    for (const auto& entry : list)
        if (isPath (entry.tree))
        {
            const auto uuid = entry.tree[TreeKeys::uuid].toString();
            const auto selected = selection.isSelected (uuid);
            drawPath (g, camera, entry.tree, colourOf (entry.tree), selected, view, engine,
                      selected ? selection.getSelectedPathPoint() : -1, sprites);
        }

    // Read-out records reused across objects so a frame allocates little.
    EngineReadouts::WaveformDisplayInfo waveform;
    EngineReadouts::SequencerDisplayInfo sequencer;
    EngineReadouts::GranularDisplayInfo granular;
    std::array<float, numSpectrumBands> bands{};

    for (const auto& entry : list)
    {
        if (isPath (entry.tree))
            continue;

        const auto& tree = entry.tree;
        const auto uuid = tree[TreeKeys::uuid].toString();
        const auto centre = camera.planeToScreen (project (entry.position, view));
        const auto size = objectSize (entry.position, camera, view);
        const auto radius = size * 0.5f;

        if (!objectArea (centre, size, (float) (double) tree.getProperty (TreeKeys::gravity, 0.0), engine != nullptr)
                 .intersects (clip))
            continue;

        const auto colour = colourOf (tree);

        drawBodyAndName (g, sprites, centre, size, colour, tree[TreeKeys::name].toString(), selection.isSelected (uuid));

        if (tree.hasProperty (TreeKeys::gravity))
            drawGravityHalo (g, centre, radius, colour, (float) (double) tree[TreeKeys::gravity], sprites);

        if (engine == nullptr)
            continue;

        // What follows is drawn straight through the context, over the pictures so far.
        if (sprites != nullptr)
            sprites->flush();

        bool playing = false;
        const auto type = (int) tree[TreeKeys::type];

        if (type == (int) ObjectType::StepSequencer)
        {
            sequencer = {};
            if (engine->getSequencerDisplayInfo (uuid, sequencer))
            {
                playing = sequencer.playing;
                drawStepSequencerView (g, centre, radius, colour, sequencer.numSteps, &sequencer.pattern, &sequencer.pitches,
                                       sequencer.currentStep, sequencer.playing);
            }
        }
        else if (type == (int) ObjectType::Granular)
        {
            if (engine->getGranularDisplayInfo (uuid, granular))
            {
                playing = granular.playing;
                drawGrainCloudView (g, centre, radius, colour, granular.grains, granular.position, granular.spread,
                                    granular.playing);
            }
        }
        else
        {
            waveform = {};
            if (engine->getWaveformDisplayInfo (uuid, waveform) && !waveform.waveform.empty())
            {
                playing = waveform.playing;
                drawWaveLooperView (g, centre, radius, colour, waveform.waveform, waveform.playhead, waveform.playing,
                                    waveform.regionStart, waveform.regionEnd);
            }
        }

        if (playing && radius >= 6.0f && engine->getSpectrumBands (uuid, bands.data()))
            drawLevelRing (g, centre, radius, colour, bands.data());
    }

    // Whatever the caller draws next goes over the objects.
    if (sprites != nullptr)
        sprites->flush();
}

void CanvasRenderer::drawObjectBody (juce::Graphics& g, float centreX, float centreY, float size, juce::Colour colour,
                                     const juce::String& name, bool selected)
{
    paintBody (g, { centreX, centreY }, size, colour, selected);

    if (showsName (size, name))
        paintName (g, { centreX, centreY }, size, name);
}

void CanvasRenderer::drawGravityHalo (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                      float gravity, CanvasSpriteCache* sprites)
{
    if (!(gravity > 0.01f))
        return;

    if (sprites == nullptr)
        return paintHalo (g, centre, radius, colour, gravity);

    const auto quarters = quarterPixels (radius);
    const auto keptRadius = fromQuarterPixels (quarters);
    const auto hundredths = juce::roundToInt (gravity * 100.0f);
    const auto keptGravity = (float) hundredths / 100.0f;
    // The outer ring, with half its stroke.
    const auto reach = keptRadius * 1.8f * keptGravity + keptRadius + 0.5f * (keptGravity + 1.0f);
    sprites->draw (g, { haloSprite, colour.getARGB(), quarters, hundredths }, centre, squareAround (reach),
                   [&] (juce::Graphics& target, juce::Point<float> at)
                   { paintHalo (target, at, keptRadius, colour, keptGravity); });
}

void CanvasRenderer::drawLevelRing (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                    const float* bands)
{
    float level = 0.0f;
    for (int i = 0; i < numSpectrumBands; ++i)
        level += bands[i];

    if (level >= 0.001f)
        level /= (float) numSpectrumBands;

    if (!std::isfinite (level))
        return;

    level = juce::jmin (level, largestRingLevel);

    const auto alpha = juce::jlimit (0.0f, 0.4f, level * 0.8f);
    if (alpha <= 0.02f)
        return;

    g.setColour (colour.brighter (0.3f).withAlpha (alpha));
    g.drawEllipse (circle (centre, level * radius * 0.8f + radius), level * 2.0f + 1.0f);
}

//==============================================================================
void CanvasRenderer::drawPath (juce::Graphics& g, const CanvasCamera& camera, const juce::ValueTree& path, juce::Colour colour,
                               bool selected, CanvasViewMode view, const EngineReadouts* engine, int selectedPoint,
                               CanvasSpriteCache* sprites)
{
    const auto points = PathPoints::inOrder (path);
    juce::Array<juce::Point<float>> screen;
    screen.ensureStorageAllocated (points.size());

    for (const auto& point : points)
        screen.add (pointPosition (point, view, camera));

    const auto n = screen.size();

    if (n >= 2)
    {
        const auto lineColour = colour.withAlpha (selected ? 0.7f : 0.4f);
        const auto width = selected ? 2.5f : 2.0f;
        // Drawn from the first point, wherever that is put.
        const auto strokeLine = [&] (juce::Graphics& target, juce::Point<float> start)
        {
            juce::Path line;
            line.startNewSubPath (start);
            for (int i = 1; i < n; ++i)
                line.lineTo (start + (screen[i] - screen[0]));

            target.setColour (lineColour);
            target.strokePath (line, juce::PathStrokeType (width));
        };

        if (sprites == nullptr)
        {
            strokeLine (g, screen[0]);
        }
        else
        {
            // The line's shape, to a quarter pixel, and the area it covers with
            // room for its mitred corners.
            juce::uint64 shape = 14695981039346656037ull;
            float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
            for (int i = 1; i < n; ++i)
            {
                const auto offset = screen[i] - screen[0];
                for (const auto quarters : { quarterPixels (offset.x), quarterPixels (offset.y) })
                    shape = (shape ^ (juce::uint64) (juce::uint32) quarters) * 1099511628211ull;
                left = juce::jmin (left, offset.x);
                right = juce::jmax (right, offset.x);
                top = juce::jmin (top, offset.y);
                bottom = juce::jmax (bottom, offset.y);
            }

            const auto reach = (int) std::ceil (3.0f * width) + 2;
            const auto extent = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                                    .getSmallestIntegerContainer()
                                    .expanded (reach);
            sprites->draw (g, { pathLineSprite, lineColour.getARGB(), n, selected ? 1 : 0, 0, {}, shape }, screen[0], extent,
                           strokeLine);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const auto p = screen[i];

        if (!selected)
        {
            const auto dotColour = colour.withAlpha (0.9f);
            const auto paintDot = [dotColour] (juce::Graphics& target, juce::Point<float> at)
            {
                target.setColour (dotColour);
                target.fillEllipse (circle (at, 4.0f));
            };

            if (sprites != nullptr)
                sprites->draw (g, { pointSprite, dotColour.getARGB() }, p, squareAround (4.0f), paintDot);
            else
                paintDot (g, p);
        }
        else if (i == selectedPoint)
        {
            if (sprites != nullptr)
                sprites->flush();
            g.setColour (pointRingColour.withAlpha (0.9f));
            g.drawEllipse (circle (p, 11.0f), 2.0f);
            g.setColour (colour);
            g.fillEllipse (circle (p, 8.0f));
        }
        else
        {
            if (sprites != nullptr)
                sprites->flush();
            g.setColour (pointRingColour.withAlpha (0.3f));
            g.drawEllipse (circle (p, 7.0f), 1.5f);
            g.setColour (colour.withAlpha (0.7f));
            g.fillEllipse (circle (p, 5.0f));
        }
    }

    const auto name = path[TreeKeys::name].toString();
    if (n >= 1 && name.isNotEmpty())
    {
        // Above the first point, in a box placed at whole pixels.
        const auto labelColour = colour.withAlpha (0.8f);
        const juce::Point<float> topLeft ((float) (int) (screen[0].x - 30.0f), (float) (int) (screen[0].y - 20.0f));
        const auto paintLabel = [&] (juce::Graphics& target, juce::Point<float> at)
        {
            target.setColour (labelColour);
            target.setFont (juce::Font (11.0f));
            target.drawText (name, juce::Rectangle<float> (at.x, at.y, 60.0f, 16.0f), juce::Justification::centred, true);
        };

        if (sprites != nullptr)
            sprites->draw (g, { pathNameSprite, labelColour.getARGB(), 0, 0, 0, name }, topLeft, { -2, -2, 64, 20 }, paintLabel);
        else
            paintLabel (g, topLeft);
    }

    if (engine == nullptr || n < 2)
        return;

    if (sprites != nullptr)
        sprites->flush();

    // Followers: every object of the Space that follows this Path.
    const auto objects = path.getParent();
    const auto uuid = path[TreeKeys::uuid].toString();

    for (const auto& follower : objects)
    {
        if (!follower.hasType (TreeKeys::spaceObject) || follower[TreeKeys::linkedPathUUID].toString() != uuid)
            continue;

        float phase = 0.0f;
        if (!engine->getPathFollowPhase (follower[TreeKeys::uuid].toString(), phase) || !std::isfinite (phase))
            continue;

        const auto f = juce::jlimit (0.0f, 1.0f, phase) * (float) (n - 1);
        const auto k = juce::jmin ((int) f, n - 2);
        const auto t = f - (float) k;
        const auto marker = screen[k] + (screen[k + 1] - screen[k]) * t;

        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillEllipse (circle (marker, 5.0f));
    }
}

//==============================================================================
void CanvasRenderer::drawWaveLooperView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                         const std::vector<float>& peaks, float playhead, bool playing, float regionStart,
                                         float regionEnd)
{
    const auto n = (int) peaks.size();
    if (n == 0 || radius < 8.0f)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (circle (centre, radius));
    g.reduceClipRegion (clip);

    const auto x0 = centre.x - radius;
    const auto width = radius * 2.0f;
    const auto amplitude = 0.75f * radius;
    const auto xAt = [&] (int i) { return n > 1 ? x0 + (float) i / (float) (n - 1) * width : x0; };

    juce::Path shape;
    shape.startNewSubPath (x0, centre.y);
    for (int i = 0; i < n; ++i)
        shape.lineTo (xAt (i), centre.y - amplitude * peaks[(size_t) i]);
    shape.lineTo (x0 + width, centre.y);
    for (int i = n - 1; i >= 0; --i)
        shape.lineTo (xAt (i), centre.y + amplitude * peaks[(size_t) i]);
    shape.closeSubPath();

    g.setColour (colour.brighter (0.3f).withAlpha (0.45f));
    g.fillPath (shape);

    if (playing && playhead > 0.0f)
    {
        const auto px = x0 + playhead * width;
        {
            juce::Graphics::ScopedSaveState playedPart (g);
            g.reduceClipRegion (juce::roundToInt (x0), juce::roundToInt (centre.y - radius), juce::roundToInt (px - x0),
                                juce::roundToInt (2.0f * radius));
            g.setColour (colour.brighter (0.5f).withAlpha (0.7f));
            g.fillPath (shape);
        }
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.drawLine (px, centre.y - radius, px, centre.y + radius, 1.5f);
    }

    if (regionStart > 0.001f || regionEnd < 0.999f)
    {
        g.setColour (colour.brighter (0.8f).withAlpha (0.4f));
        if (regionStart > 0.001f)
            g.drawLine (x0 + regionStart * width, centre.y - radius, x0 + regionStart * width, centre.y + radius, 1.0f);
        if (regionEnd < 0.999f)
            g.drawLine (x0 + regionEnd * width, centre.y - radius, x0 + regionEnd * width, centre.y + radius, 1.0f);
    }
}

void CanvasRenderer::drawStepSequencerView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                            int numSteps, const std::vector<bool>* pattern, const std::vector<double>* pitches,
                                            int currentStep, bool playing)
{
    if (numSteps <= 0 || radius < 6.0f)
        return;

    const auto dot = juce::jmax (0.08f * radius, 2.0f);
    const auto ring = 0.85f * radius;
    const auto stepAngle = twoPi / (float) numSteps;
    const auto isActive = [&] (int i) { return pattern != nullptr && i < (int) pattern->size() && (*pattern)[(size_t) i]; };

    for (int i = 0; i < numSteps; ++i)
    {
        float offset = 0.0f;
        if (pitches != nullptr && i < (int) pitches->size())
            offset = (float) (*pitches)[(size_t) i] / 11.0f * radius * 0.15f;

        const auto p = onCircle (centre, ring + offset, (float) i * stepAngle);
        const auto current = playing && i == currentStep;

        if (current)
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillEllipse (circle (p, 2.0f * dot));
        }

        if (isActive (i))
        {
            g.setColour (current ? colour.brighter (1.0f).withAlpha (0.95f) : colour.brighter (0.7f).withAlpha (0.7f));
            g.fillEllipse (circle (p, current ? 1.5f * dot : dot));
        }
        else
        {
            g.setColour (colour.withAlpha (0.25f));
            g.drawEllipse (circle (p, dot), 1.0f);
        }
    }

    if (pattern == nullptr || numSteps <= 1)
        return;

    juce::Path arcs;
    for (int j = 0; j < numSteps; ++j)
    {
        if (!isActive (j) || !isActive ((j + 1) % numSteps))
            continue;

        arcs.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, (float) j * stepAngle, (float) (j + 1) * stepAngle, true);
    }

    g.setColour (colour.withAlpha (0.15f));
    g.strokePath (arcs, juce::PathStrokeType (1.0f));
}

void CanvasRenderer::drawGrainCloudView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                         const std::vector<EngineReadouts::GrainDisplayInfo>& grains, float position,
                                         float spread, bool playing)
{
    if (radius < 6.0f)
        return;

    const auto positionAngle = position * twoPi;
    const auto markerRadius = juce::jmax (0.05f * radius, 2.0f);

    if (playing)
    {
        juce::Path arc;
        const auto arcRadius = 0.92f * radius;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                           positionAngle - spread * juce::MathConstants<float>::pi,
                           positionAngle + spread * juce::MathConstants<float>::pi, true);
        g.setColour (colour.withAlpha (0.25f));
        g.strokePath (arc, juce::PathStrokeType (2.0f));

        g.setColour (colour.withAlpha (0.5f));
        g.fillEllipse (circle (onCircle (centre, arcRadius, positionAngle), markerRadius));
    }

    const auto grainRadius = juce::jmax (0.04f * radius, 1.5f);

    for (const auto& grain : grains)
    {
        const auto envelope = (1.0f - std::cos (grain.progress * twoPi)) * 0.5f;
        const auto angle = (grain.gainRight - grain.gainLeft) * 0.15f + grain.start * twoPi;
        const auto distance = 0.7f * radius + grain.progress * 0.25f * radius;

        g.setColour (colour.brighter (envelope * 0.5f).withAlpha (juce::jlimit (0.0f, 1.0f, envelope * 0.7f + 0.2f)));
        g.fillEllipse (circle (onCircle (centre, distance, angle), (envelope * 0.6f + 0.7f) * grainRadius));
    }

    if (grains.empty() && playing)
    {
        g.setColour (colour.withAlpha (0.3f));
        g.fillEllipse (circle (onCircle (centre, 0.75f * radius, positionAngle), markerRadius));
    }
}

//==============================================================================
void CanvasRenderer::drawGrid (juce::Graphics& g, const CanvasCamera& camera, CanvasViewMode view, CanvasSpriteCache* sprites,
                               juce::Rectangle<int> bounds)
{
    const auto paintGrid = [&camera, view] (juce::Graphics& target, juce::Point<float>)
    {
        if (camera.zoom > 0.3f)
        {
            target.setColour (gridColour.withMultipliedAlpha (0.3f));
            drawGridLines (target, camera, view, 0.1f);
        }

        target.setColour (gridColour);
        drawGridLines (target, camera, view, 0.25f);

        target.setColour (gridColour.withMultipliedAlpha (1.5f));
        drawGridLines (target, camera, view, 1.0f);
    };

    if (sprites == nullptr || bounds.isEmpty())
        return paintGrid (g, {});

    // One picture of the whole grid for this camera, drawn from the canvas's corner.
    const auto size = ((juce::uint64) (juce::uint32) bounds.getWidth() << 32) | (juce::uint32) bounds.getHeight();
    sprites->draw (g,
                   { gridSprite,
                     (juce::uint32) view,
                     juce::roundToInt (camera.zoom * 10000.0f),
                     quarterPixels (camera.offsetX),
                     quarterPixels (camera.offsetY),
                     {},
                     size },
                   {}, bounds.withZeroOrigin(), paintGrid);
}

//==============================================================================
juce::String CanvasRenderer::hitTestObjects (juce::Point<float> plane, const CanvasCamera&, const juce::ValueTree& objects,
                                             CanvasViewMode view, const EngineReadouts* engine)
{
    // Of the bodies that contain the point, the one whose centre is nearest
    // wins, whatever is painted on top: a press lands on the object it aims
    // at even where bodies overlap. Equal distances go to the earlier child.
    juce::String hit;
    auto nearest = std::numeric_limits<float>::max();

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject) || isPath (child))
            continue;

        const auto position = positionOf (child, engine);
        const auto centre = project (position, view);
        const auto radius = view == CanvasViewMode::Front ? (3.0f - 2.6f * position.z) * 30.0f : 30.0f;
        const auto distance = distanceSquared (plane, centre);

        if (distance < radius * radius && distance < nearest)
        {
            nearest = distance;
            hit = child[TreeKeys::uuid].toString();
        }
    }

    return hit;
}

CanvasRenderer::PathHit CanvasRenderer::hitTestPaths (juce::Point<float> plane, const CanvasCamera&,
                                                      const juce::ValueTree& objects, CanvasViewMode view,
                                                      const SelectionManager& selection)
{
    const auto planePoints = [view] (const juce::ValueTree& path)
    {
        juce::Array<juce::Point<float>> result;
        for (const auto& point : PathPoints::inOrder (path))
            result.add (project ({ (float) (double) point[TreeKeys::posX], (float) (double) point[TreeKeys::posY],
                                   (float) (double) point[TreeKeys::posZ] },
                                 view));
        return result;
    };

    constexpr float pointRadiusSquared = 100.0f;
    constexpr float lineDistanceSquared = 64.0f;

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject) || !isPath (child))
            continue;

        const auto uuid = child[TreeKeys::uuid].toString();
        if (!selection.isSelected (uuid))
            continue;

        const auto points = planePoints (child);
        for (int i = 0; i < points.size(); ++i)
            if (distanceSquared (plane, points[i]) < pointRadiusSquared)
                return { uuid, i };
    }

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject) || !isPath (child))
            continue;

        const auto uuid = child[TreeKeys::uuid].toString();
        const auto points = planePoints (child);

        if (!selection.isSelected (uuid))
            for (const auto& point : points)
                if (distanceSquared (plane, point) < pointRadiusSquared)
                    return { uuid, -1 };

        for (int i = 0; i + 1 < points.size(); ++i)
        {
            const auto a = points[i];
            const auto ab = points[i + 1] - a;
            const auto lengthSquared = ab.x * ab.x + ab.y * ab.y;
            auto t = lengthSquared > 0.0001f ? ((plane - a).x * ab.x + (plane - a).y * ab.y) / lengthSquared : 0.0f;
            t = juce::jlimit (0.0f, 1.0f, t);

            if (distanceSquared (plane, a + ab * t) < lineDistanceSquared)
                return { uuid, -1 };
        }
    }

    return {};
}
