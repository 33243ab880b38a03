/*
 * Paints the canvas's objects and grid, and finds the object under a point. A frame starts with a
 * draw list that pairs each object with its snapshot from the last tick, or with live engine and
 * tree values where there is none; Paths are then painted first and bodies over them. Positions go
 * from the unit cube to the plane through the projection functions, and from there to pixels
 * through the camera. With a sprite cache, bodies, names, halos and the grid are drawn as kept
 * pictures, which must be flushed before anything is drawn directly over them. Hit testing stays
 * in plane units and repeats the size rule used for drawing.
 */
#include "canvas/CanvasRenderer.h"

#include "app/KivrenLookAndFeel.h"
#include "canvas/CanvasEngineViews.h"
#include "canvas/CanvasPathRenderer.h"
#include "canvas/CanvasProjection.h"
#include "canvas/CanvasShownObjects.h"
#include "canvas/CanvasSpriteCache.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SelectionManager.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace
{
constexpr int pathType = (int) ObjectType::Path;

const juce::Colour selectionColour{ KivrenLookAndFeel::selectionFill };
const juce::Colour nameColour{ KivrenLookAndFeel::text };
const juce::Colour gridColour{ KivrenLookAndFeel::gridLine };

// One object of the frame's draw list.
struct DrawEntry
{
    juce::ValueTree tree;
    // As the canvas's last tick took it, or null.
    const CanvasShownObjects::Object* shown = nullptr;
    // Position in the unit cube, fixed when the list is built so that culling and painting use the
    // same one.
    CanvasRenderer::Position position;
    // Sort key of the isometric view, X minus Z; 0 in the front view, where the list is not
    // sorted.
    float depth = 0.0f;
};

// Collects the objects in painting order. In the isometric view the plane's y grows with X minus
// Z, so an object at X 0.9, Z 0.1 (depth 0.8) is painted after one at X 0.5, Z 0.5 (depth 0).
// Height plays no part in the order.
std::vector<DrawEntry> buildDrawList (const juce::ValueTree& objects, CanvasViewMode view, const EngineReadouts* engine,
                                      const CanvasShownObjects* shown)
{
    std::vector<DrawEntry> list;
    list.reserve ((size_t) objects.getNumChildren());

    for (const auto& child : objects)
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        // A snapshot counts only if it was taken from this very node. ValueTree compares by
        // identity, not content, so another node with the same uuid falls back to live values
        // instead of showing stale ones.
        const auto* taken = shown != nullptr ? shown->find (child[TreeKeys::uuid].toString()) : nullptr;
        if (taken != nullptr && taken->node != child)
            taken = nullptr;

        const auto position = taken != nullptr ? taken->position : CanvasRenderer::positionOf (child, engine);
        list.push_back ({ child, taken, position, view == CanvasViewMode::Isometric ? position.x - position.z : 0.0f });
    }

    // Nearer objects, lower on the screen, are painted later; equal depths keep
    // child order.
    if (view == CanvasViewMode::Isometric)
        std::stable_sort (list.begin(), list.end(), [] (const DrawEntry& a, const DrawEntry& b) { return a.depth < b.depth; });

    return list;
}

// Where the followers of each Path are along it (0..1), by the Path's uuid.
std::unordered_map<juce::String, std::vector<float>> followerPhases (const std::vector<DrawEntry>& list,
                                                                     const EngineReadouts* engine)
{
    std::unordered_map<juce::String, std::vector<float>> phases;
    // Without an engine no followers are shown, even if the snapshots hold phases.
    if (engine == nullptr)
        return phases;

    for (const auto& entry : list)
    {
        if (CanvasRenderer::isPath (entry.tree))
            continue;

        float phase = 0.0f;
        // The snapshot decides where there is one. Otherwise the engine is asked, and the same
        // call fills in the phase.
        const auto following = entry.shown != nullptr ? entry.shown->followingPath
                                                      : engine->getPathFollowPhase (entry.tree[TreeKeys::uuid].toString(), phase);
        if (!following)
            continue;

        if (entry.shown != nullptr)
            phase = entry.shown->pathPhase;

        // The link comes from the same source as the phase, so a follower is not placed on a Path
        // it was linked to at another moment. An object without a link is left out.
        const auto path = entry.shown != nullptr ? entry.shown->linkedPath : entry.tree[TreeKeys::linkedPathUUID].toString();
        if (path.isNotEmpty())
            phases[path].push_back (phase);
    }

    return phases;
}

// Draws the lines of a unit square in both directions, the front face or the floor depending on
// the view. Projecting just the end points is enough because both projections keep straight lines
// straight. The step must be positive or the loop would not end.
void drawGridLines (juce::Graphics& g, const CanvasCamera& camera, CanvasViewMode view, float step)
{
    const auto toScreen = [&] (float first, float second)
    {
        return camera.planeToScreen (view == CanvasViewMode::Front ? projectFront (first, second)
                                                                   : projectIsometricGround (first, second));
    };

    // The limit lies a little above 1 because repeated float additions of 0.1 can end just past
    // it, which would lose the last line. A step of 0.25 gives five lines each way.
    for (float t = 0.0f; t <= 1.001f; t += step)
    {
        g.drawLine (juce::Line<float> (toScreen (t, 0.0f), toScreen (t, 1.0f)), 1.0f);
        g.drawLine (juce::Line<float> (toScreen (0.0f, t), toScreen (1.0f, t)), 1.0f);
    }
}

// Drawn onto the canvas or into a kept picture (CanvasShapes).
template <typename Target>
void paintBody (Target& g, juce::Point<float> centre, float size, juce::Colour colour, bool selected)
{
    // All parts are measured from the body's top left corner. For a size of 50 the glow is 80 wide
    // and the selection ring 56; half of the ring's 2 pixel stroke brings its outer edge to 29
    // from the centre. Callers that reserve an area for the body depend on these figures.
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

// Names are left out at a size of 20 or less. Direct and cached drawing both ask here, so they
// follow one rule.
bool showsName (float size, const juce::String& name) { return size > 20.0f && name.isNotEmpty(); }

// The name below the body's centre, within the body's width.
void paintName (juce::Graphics& g, juce::Point<float> centre, float size, const juce::String& name)
{
    g.setColour (nameColour);
    // The font height follows the body up to 11 pixels: a size of 30 gives 9, and from about 37 on
    // it stays at 11. Text too wide for the box is shortened with an ellipsis.
    g.setFont (juce::Font (juce::jmin (0.3f * size, 11.0f)));
    g.drawText (name, juce::Rectangle<float> (centre.x - size * 0.5f, centre.y + 0.2f * size, size, 16.0f),
                juce::Justification::centredTop, true);
}

// Draws three rings that grow wider and fainter. With radius 20 and gravity 1 they have radii 32,
// 44 and 56, opacities 0.3, 0.15 and 0.1, and a stroke of 2. The outermost radius, 1.8 times
// radius times gravity beyond the body, is worked out again in objectArea and drawGravityHalo, so
// all three must change together.
template <typename Target>
void paintHalo (Target& g, juce::Point<float> centre, float radius, juce::Colour colour, float gravity)
{
    for (int i = 1; i <= 3; ++i)
    {
        // Gravity above about 3.3 would push the first ring's opacity past 1, hence the clamp.
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f / (float) i * gravity)));
        const auto haloRadius = radius * (float) i * 0.6f * gravity + radius;
        g.drawEllipse (CanvasRenderer::circle (centre, haloRadius), gravity + 1.0f);
    }
}

void drawBodyAndName (juce::Graphics& g, CanvasSpriteCache* sprites, juce::Point<float> centre, float size, juce::Colour colour,
                      const juce::String& name, bool selected)
{
    if (sprites == nullptr)
        return CanvasRenderer::drawObjectBody (g, centre.x, centre.y, size, colour, name, selected);

    // The size is turned into its key value and back, and the picture is painted at that size, so
    // what is painted always matches its key. Colour and selection are in the key because they
    // change the picture too.
    const auto quarters = CanvasSpriteCache::quarterPixels (size);
    const auto kept = CanvasSpriteCache::fromQuarterPixels (quarters);
    // The glow reaches 0.8 of the size from the centre, the selection ring 4 pixels past the body.
    sprites->draw (g, { CanvasSpriteCache::bodySprite, colour.getARGB(), quarters, selected ? 1 : 0 }, centre,
                   CanvasSpriteCache::squareAround (juce::jmax (0.8f * kept, 0.5f * kept + 4.0f)),
                   [&] (auto& target, juce::Point<float> at) { paintBody (target, at, kept, colour, selected); });

    // The decision uses the kept size, the one the body picture was painted at, and not the exact
    // size.
    if (!showsName (kept, name))
        return;

    // The area around the name box, relative to the centre, with a margin of about 2 pixels. A
    // kept size of 40 gives x from -22 to 22 and y from 6 to 27, around a name box that spans y 8
    // to 24.
    const auto halfWidth = (int) std::ceil (0.5f * kept) + 2;
    const auto top = (int) std::floor (0.2f * kept) - 2;
    sprites->drawText (g, { CanvasSpriteCache::nameSprite, nameColour.getARGB(), quarters, 0, 0, name }, centre,
                       { -halfWidth, top, 2 * halfWidth, 21 },
                       [kept, name] (juce::Graphics& target, juce::Point<float> at) { paintName (target, at, kept, name); });
}
} // namespace

juce::Rectangle<float> CanvasRenderer::circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f };
}

// Leaves out the square root, so results must be compared with squared radii, as hitTestObjects
// does.
float CanvasRenderer::distanceSquared (juce::Point<float> a, juce::Point<float> b)
{
    const auto d = a - b;
    return d.x * d.x + d.y * d.y;
}

bool CanvasRenderer::isPath (const juce::ValueTree& node) { return (int) node[TreeKeys::type] == pathType; }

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

// A stored colour is read as hexadecimal ARGB text. An object without one takes its type's
// default, and a missing type reads as 0.
juce::Colour CanvasRenderer::colourOf (const juce::ValueTree& object)
{
    const auto text = object[TreeKeys::colour].toString();
    return text.isEmpty() ? defaultColourForType ((int) object[TreeKeys::type]) : juce::Colour::fromString (text);
}

// A position modulated by the engine wins over the one stored in the tree. If the engine has none,
// whatever it left in the local is dropped and the stored values are returned; missing properties
// read as 0.
CanvasRenderer::Position CanvasRenderer::positionOf (const juce::ValueTree& object, const EngineReadouts* engine)
{
    CanvasRenderer::Position position;

    if (engine != nullptr && engine->getModulatedPosition (object[TreeKeys::uuid].toString(), position.x, position.y, position.z))
        return position;

    return { (float) (double) object[TreeKeys::posX], (float) (double) object[TreeKeys::posY],
             (float) (double) object[TreeKeys::posZ] };
}

// Body diameter in pixels. In the front view it shrinks with Z to suggest distance: at zoom 1 it
// is 180 at Z 0 and 24 at Z 1. In the isometric view it is 60 at any depth. hitTestObjects holds
// half of this formula without the zoom, so a change here is needed there too.
float CanvasRenderer::objectSize (Position position, const CanvasCamera& camera, CanvasViewMode view)
{
    return view == CanvasViewMode::Front ? camera.zoom * 60.0f * (3.0f - 2.6f * position.z) : camera.zoom * 60.0f;
}

// The square that an object may paint into, used by drawObjects to skip what lies outside the
// clip. It must cover every part drawn, or objects would be cut off at the edge of a partial
// repaint. The largest reach wins: size 60 with no gravity and not playing reaches 48, which gives
// a square 100 wide, while gravity 1 raises the reach to 85.
juce::Rectangle<int> CanvasRenderer::objectArea (juce::Point<float> centre, float size, float gravity, bool playing)
{
    const auto radius = 0.5f * size;
    // Glow and selection ring; the name box reaches 16 pixels below 0.2 of the size.
    auto reach = juce::jmax (0.8f * size, 0.5f * size + 4.0f, 0.2f * size + 18.0f);

    if (gravity > 0.01f)
        reach = juce::jmax (reach, radius * 1.8f * gravity + radius + 0.5f * (gravity + 1.0f));

    if (playing)
        reach = juce::jmax (reach, CanvasEngineViews::largestRingLevel * radius * 0.8f + radius
                                       + CanvasEngineViews::largestRingLevel + 0.5f);

    // Rounding up plus two spare pixels makes up for moving the centre to a whole pixel.
    const auto half = (int) std::ceil (reach) + 2;
    const juce::Point<int> at (juce::roundToInt (centre.x), juce::roundToInt (centre.y));
    return { at.x - half, at.y - half, 2 * half, 2 * half };
}

// Gives plane units; callers apply the camera to get pixels.
juce::Point<float> CanvasRenderer::project (CanvasRenderer::Position position, CanvasViewMode view)
{
    return view == CanvasViewMode::Front ? projectFront (position.x, position.y)
                                         : projectIsometric (position.x, position.y, position.z);
}

//==============================================================================
void CanvasRenderer::drawObjects (juce::Graphics& g, juce::Rectangle<int>, const CanvasCamera& camera,
                                  const juce::ValueTree& objects, const SelectionManager& selection, CanvasViewMode view,
                                  const EngineReadouts* engine, CanvasSpriteCache* sprites, const CanvasShownObjects* shown)
{
    const auto list = buildDrawList (objects, view, engine, shown);
    // Only what reaches into the area being drawn is drawn.
    const auto clip = g.getClipBounds();
    // Gathered over the whole list before painting starts, since a Path is drawn together with its
    // followers, which may come later in the list.
    const auto followers = followerPhases (list, engine);
    const std::vector<float> noFollowers;

    // First pass: Paths only, so that they lie beneath all bodies, whatever the depth order says.
    // Among themselves they keep the list's order.
    for (const auto& entry : list)
        if (isPath (entry.tree))
        {
            juce::Array<juce::Point<float>> points;
            for (const auto& point : entry.shown != nullptr ? entry.shown->points : CanvasPathRenderer::pointsOf (entry.tree))
                points.add (camera.planeToScreen (project (point, view)));

            if (!CanvasPathRenderer::areaOf (points).intersects (clip))
                continue;

            const auto uuid = entry.tree[TreeKeys::uuid].toString();
            const auto selected = selection.isSelected (uuid);
            const auto found = followers.find (uuid);
            // A point is marked only on a selected Path; -1 stands for no point.
            CanvasPathRenderer::drawPath (g, entry.tree, colourOf (entry.tree), selected,
                                          selected ? selection.getSelectedPathPoint() : -1, points,
                                          found != followers.end() ? found->second : noFollowers, sprites);
        }

    // Read-out records reused across objects so a frame allocates little.
    EngineReadouts::WaveformDisplayInfo waveform;
    EngineReadouts::SequencerDisplayInfo sequencer;
    EngineReadouts::GranularDisplayInfo granular;
    std::array<float, CanvasEngineViews::numSpectrumBands> bands{};

    // Second pass: everything that is not a Path, each object complete with its halo and engine
    // view before the next one, so that nearer objects cover farther ones.
    for (const auto& entry : list)
    {
        if (isPath (entry.tree))
            continue;

        const auto& tree = entry.tree;
        const auto centre = camera.planeToScreen (project (entry.position, view));
        const auto size = objectSize (entry.position, camera, view);
        const auto radius = size * 0.5f;
        // The level ring shows while the object plays, as it played when it was taken.
        const auto mayPlay = engine != nullptr && (entry.shown == nullptr || entry.shown->playing);

        // Read before the clip test because a strong halo reaches well beyond the body.
        const auto gravity =
            entry.shown != nullptr ? entry.shown->gravity : (float) (double) tree.getProperty (TreeKeys::gravity, 0.0);

        // The engine has not been asked yet whether the object plays, so the area includes the
        // level ring whenever one is possible. A tighter area could drop an object whose ring
        // alone reaches into the clip.
        if (!objectArea (centre, size, gravity, mayPlay).intersects (clip))
            continue;

        const auto uuid = tree[TreeKeys::uuid].toString();
        const auto colour = colourOf (tree);

        drawBodyAndName (g, sprites, centre, size, colour, ShownName::of (tree[TreeKeys::name].toString()),
                         selection.isSelected (uuid));

        drawGravityHalo (g, centre, radius, colour, gravity, sprites);

        // Without an engine an object is just its body, name and halo.
        if (engine == nullptr)
            continue;

        // What follows is drawn straight through the context, over the pictures so far.
        if (sprites != nullptr)
            sprites->flush();

        // Set by the branch that gets a read-out, and left false if the engine has none, which
        // also rules out the level ring.
        bool playing = false;
        const auto type = (int) tree[TreeKeys::type];

        if (type == (int) ObjectType::StepSequencer)
        {
            // The record is shared by all sequencers of the frame, so it is cleared to keep the
            // previous object's values out.
            sequencer = {};
            if (engine->getSequencerDisplayInfo (uuid, sequencer))
            {
                playing = sequencer.playing;
                CanvasEngineViews::drawStepSequencerView (g, centre, radius, colour, sequencer.numSteps, &sequencer.pattern,
                                                          &sequencer.pitches, sequencer.currentStep, sequencer.playing);
            }
        }
        else if (type == (int) ObjectType::Granular)
        {
            if (engine->getGranularDisplayInfo (uuid, granular))
            {
                playing = granular.playing;
                CanvasEngineViews::drawGrainCloudView (g, centre, radius, colour, granular.grains, granular.position,
                                                       granular.spread, granular.playing);
            }
        }
        else
        {
            // Types other than the two above are all tried as waveforms. An empty waveform counts
            // as no read-out: no view is drawn and the object is not taken as playing.
            waveform = {};
            if (engine->getWaveformDisplayInfo (uuid, waveform) && !waveform.waveform.empty())
            {
                playing = waveform.playing;
                CanvasEngineViews::drawWaveLooperView (g, centre, radius, colour, waveform.waveform, waveform.playhead,
                                                       waveform.playing, waveform.regionStart, waveform.regionEnd);
            }
        }

        // The cheap conditions come first, and the last one fills the bands that the ring is drawn
        // from. The snapshot and the live read-out must both say that the object plays, which
        // keeps the ring within the area tested above. In the isometric view the radius limit of 6
        // is reached at a zoom of about 0.2.
        if (playing && mayPlay && radius >= 6.0f && engine->getSpectrumBands (uuid, bands.data()))
            CanvasEngineViews::drawLevelRing (g, centre, radius, colour, bands.data());
    }

    // Whatever the caller draws next goes over the objects.
    if (sprites != nullptr)
        sprites->flush();
}

// Draws straight into the context at the exact size, with no rounding to a cache key.
// drawBodyAndName falls back on it when there is no cache.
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
    // The same threshold as in objectArea, so the area is widened exactly when a halo is drawn.
    // Written as a negation, the test also turns away a gravity that is not a number.
    if (!(gravity > 0.01f))
        return;

    if (sprites == nullptr)
        return paintHalo (g, centre, radius, colour, gravity);

    const auto quarters = CanvasSpriteCache::quarterPixels (radius);
    const auto keptRadius = CanvasSpriteCache::fromQuarterPixels (quarters);
    // Gravity is rounded to hundredths, so 0.256 is painted as 0.26 and close values share one
    // picture. The rounded value is used for both the reach and the painting, so the rings fit the
    // picture's area.
    const auto hundredths = juce::roundToInt (gravity * 100.0f);
    const auto keptGravity = (float) hundredths / 100.0f;
    // The outer ring, with half its stroke.
    const auto reach = keptRadius * 1.8f * keptGravity + keptRadius + 0.5f * (keptGravity + 1.0f);
    // With a kept radius of 20 and gravity 1 the reach is 57: the outer ring's radius of 56 and
    // half of its stroke of 2.
    sprites->draw (g, { CanvasSpriteCache::haloSprite, colour.getARGB(), quarters, hundredths }, centre,
                   CanvasSpriteCache::squareAround (reach),
                   [&] (auto& target, juce::Point<float> at) { paintHalo (target, at, keptRadius, colour, keptGravity); });
}

//==============================================================================

//==============================================================================

//==============================================================================
void CanvasRenderer::drawGrid (juce::Graphics& g, const CanvasCamera& camera, CanvasViewMode view, CanvasSpriteCache* sprites,
                               juce::Rectangle<int> bounds)
{
    // The painter ignores the point it is handed, because the camera already places the lines
    // relative to the canvas's corner. The same painter therefore serves both direct and cached
    // drawing.
    const auto paintGrid = [&camera, view] (juce::Graphics& target, juce::Point<float>)
    {
        // The tenths are left out when zoomed far out, where they would crowd together. Coarser
        // lines are painted later and so lie over the finer ones.
        if (camera.zoom > 0.3f)
        {
            target.setColour (gridColour.withMultipliedAlpha (0.3f));
            drawGridLines (target, camera, view, 0.1f);
        }

        target.setColour (gridColour);
        drawGridLines (target, camera, view, 0.25f);

        // A step of 1 leaves just the two end lines each way, the square's outline. The multiplied
        // alpha stops at fully opaque.
        target.setColour (gridColour.withMultipliedAlpha (1.5f));
        drawGridLines (target, camera, view, 1.0f);
    };

    // With empty bounds there is no picture to keep, so the lines are drawn directly.
    if (sprites == nullptr || bounds.isEmpty())
        return paintGrid (g, {});

    // One picture of the whole grid for this camera, drawn from the canvas's corner.
    const auto size = ((juce::uint64) (juce::uint32) bounds.getWidth() << 32) | (juce::uint32) bounds.getHeight();
    // View, zoom, offsets and size make up the key, so panning or zooming leads to another
    // picture. Zoom is kept in ten-thousandths, 1.25 becoming 12500, and the size holds the width
    // in its upper 32 bits and the height in the lower ones.
    sprites->draw (g,
                   { CanvasSpriteCache::gridSprite,
                     (juce::uint32) view,
                     juce::roundToInt (camera.zoom * 10000.0f),
                     CanvasSpriteCache::quarterPixels (camera.offsetX),
                     CanvasSpriteCache::quarterPixels (camera.offsetY),
                     {},
                     size },
                   {}, bounds.withZeroOrigin(), paintGrid);
}

//==============================================================================
juce::String CanvasRenderer::hitTestObjects (juce::Point<float> plane, const CanvasCamera&, const juce::ValueTree& objects,
                                             CanvasViewMode view, const EngineReadouts* engine, const CanvasShownObjects* shown)
{
    // Of the bodies that contain the point, the one whose centre is nearest
    // wins, whatever is painted on top: a press lands on the object it aims
    // at even where bodies overlap. Equal distances go to the earlier child.
    juce::String hit;
    // Starts above any real distance, so the first body that contains the point is taken.
    auto nearest = std::numeric_limits<float>::max();

    for (const auto& child : objects)
    {
        // Paths have no body to hit here and are passed over.
        if (!child.hasType (TreeKeys::spaceObject) || isPath (child))
            continue;

        // Takes the position from the snapshots where they are given, as drawing does, so that a
        // press on a moving object is tested against the place where it is shown.
        const auto position = shown != nullptr ? shown->positionOf (child, engine) : positionOf (child, engine);
        const auto centre = project (position, view);
        // Half of objectSize without the zoom, since the point is in plane units: in the front
        // view 90 at Z 0, 51 at Z 0.5 and 12 at Z 1. Glow, selection ring and halo do not count as
        // part of the body.
        const auto radius = view == CanvasViewMode::Front ? (3.0f - 2.6f * position.z) * 30.0f : 30.0f;
        const auto distance = distanceSquared (plane, centre);

        if (distance < radius * radius && distance < nearest)
        {
            nearest = distance;
            hit = child[TreeKeys::uuid].toString();
        }
    }

    // Empty when no body contains the point; a point exactly on the rim is outside.
    return hit;
}
