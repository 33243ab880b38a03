/*
 * Draws the live state of an object over its body from values handed in on every call, and keeps
 * nothing between calls. The three object views give up early when the radius is too small to show
 * detail, and dot sizes scale with the radius down to a floor in pixels. Angles run clockwise from
 * the top, in onCircle as in JUCE's addCentredArc, so dots and arcs built from the same angle line
 * up.
 */
#include "canvas/CanvasEngineViews.h"

#include "canvas/CanvasRenderer.h"

#include <cmath>

// The quarter turn is taken off because cos and sin measure from the positive x axis. Screen y
// grows downwards, so a growing angle runs clockwise: 0 gives the point straight above the centre,
// halfPi the point to its right.
juce::Point<float> CanvasEngineViews::onCircle (juce::Point<float> centre, float distance, float angleFromTop)
{
    const auto angle = angleFromTop - halfPi;
    return { centre.x + distance * std::cos (angle), centre.y + distance * std::sin (angle) };
}

// bands must hold at least numSpectrumBands values, since the loop reads that many without being
// told a length. The ring follows their mean.
void CanvasEngineViews::drawLevelRing (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                       const float* bands)
{
    float level = 0.0f;
    for (int i = 0; i < numSpectrumBands; ++i)
        level += bands[i];

    // A sum below 0.001 stays undivided, which makes no difference: its alpha of at most 0.0008 is
    // rejected below.
    if (level >= 0.001f)
        level /= (float) numSpectrumBands;

    // One NaN or infinite band spoils the whole sum, so it is stopped here before it becomes a
    // size or an alpha.
    if (!std::isfinite (level))
        return;

    level = juce::jmin (level, largestRingLevel);

    // The ring appears once the mean passes 0.025 and reaches its full alpha of 0.4 at 0.5. Beyond
    // that only its size and stroke grow.
    const auto alpha = juce::jlimit (0.0f, 0.4f, level * 0.8f);
    if (alpha <= 0.02f)
        return;

    g.setColour (colour.brighter (0.3f).withAlpha (alpha));
    // A level of 0.5 gives 1.4 times the radius and a stroke of 2; the capped level of 2 gives 2.6
    // times and a stroke of 5.
    g.drawEllipse (CanvasRenderer::circle (centre, level * radius * 0.8f + radius), level * 2.0f + 1.0f);
}

void CanvasEngineViews::drawWaveLooperView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                            const std::vector<float>& peaks, float playhead, bool playing, float regionStart,
                                            float regionEnd)
{
    const auto n = (int) peaks.size();
    if (n == 0 || radius < 8.0f)
        return;

    // Restores the caller's clip on return. The circular clip cuts off peaks near the left and
    // right ends, where the body is lower than the waveform.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (CanvasRenderer::circle (centre, radius));
    g.reduceClipRegion (clip);

    const auto x0 = centre.x - radius;
    const auto width = radius * 2.0f;
    const auto amplitude = 0.75f * radius;
    // Spreads the peaks evenly over the diameter: 5 peaks at radius 40 lie 20 pixels apart. A
    // single peak sits at the left edge, which avoids dividing by zero.
    const auto xAt = [&] (int i) { return n > 1 ? x0 + (float) i / (float) (n - 1) * width : x0; };

    juce::Path shape;
    shape.startNewSubPath (x0, centre.y);
    // The upper edge runs left to right and its mirror image runs back, so one closed path fills
    // both halves.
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
            // Fills the same shape again, brighter, clipped to what has been played: at radius 40
            // a playhead of 0.25 lights the left 20 pixels. The scope must close before the
            // playhead line is drawn, or this clip would cut off the line's right half.
            juce::Graphics::ScopedSaveState playedPart (g);
            g.reduceClipRegion (juce::roundToInt (x0), juce::roundToInt (centre.y - radius), juce::roundToInt (px - x0),
                                juce::roundToInt (2.0f * radius));
            g.setColour (colour.brighter (0.5f).withAlpha (0.7f));
            g.fillPath (shape);
        }
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.drawLine (px, centre.y - radius, px, centre.y + radius, 1.5f);
    }

    // A region within 0.001 of the full 0 to 1 range gets no markers, and each end is judged
    // separately.
    if (regionStart > 0.001f || regionEnd < 0.999f)
    {
        g.setColour (colour.brighter (0.8f).withAlpha (0.4f));
        if (regionStart > 0.001f)
            g.drawLine (x0 + regionStart * width, centre.y - radius, x0 + regionStart * width, centre.y + radius, 1.0f);
        if (regionEnd < 0.999f)
            g.drawLine (x0 + regionEnd * width, centre.y - radius, x0 + regionEnd * width, centre.y + radius, 1.0f);
    }
}

void CanvasEngineViews::drawStepSequencerView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                                               int numSteps, const std::vector<bool>* pattern, const std::vector<double>* pitches,
                                               int currentStep, bool playing)
{
    if (numSteps <= 0 || radius < 6.0f)
        return;

    const auto dot = juce::jmax (0.08f * radius, 2.0f);
    const auto ring = 0.85f * radius;
    const auto stepAngle = twoPi / (float) numSteps;
    // A missing or too short pattern reads as inactive steps, so numSteps may exceed its length.
    const auto isActive = [&] (int i) { return pattern != nullptr && i < (int) pattern->size() && (*pattern)[(size_t) i]; };

    for (int i = 0; i < numSteps; ++i)
    {
        float offset = 0.0f;
        // A pitch of 11 pushes the dot out by 0.15 of the radius and -11 pulls it in as far; at
        // radius 100 the dot then sits at 100 or 70 instead of 85.
        if (pitches != nullptr && i < (int) pitches->size())
            offset = (float) (*pitches)[(size_t) i] / 11.0f * radius * 0.15f;

        const auto p = onCircle (centre, ring + offset, (float) i * stepAngle);
        const auto current = playing && i == currentStep;

        // The glow goes first so that the step's own dot lies on top of it.
        if (current)
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillEllipse (CanvasRenderer::circle (p, 2.0f * dot));
        }

        if (isActive (i))
        {
            g.setColour (current ? colour.brighter (1.0f).withAlpha (0.95f) : colour.brighter (0.7f).withAlpha (0.7f));
            g.fillEllipse (CanvasRenderer::circle (p, current ? 1.5f * dot : dot));
        }
        else
        {
            g.setColour (colour.withAlpha (0.25f));
            g.drawEllipse (CanvasRenderer::circle (p, dot), 1.0f);
        }
    }

    // A single step would be its own neighbour and get a full circle.
    if (pattern == nullptr || numSteps <= 1)
        return;

    juce::Path arcs;
    for (int j = 0; j < numSteps; ++j)
    {
        // The remainder joins the last step to the first: with 8 steps, step 7 looks at step 0 and
        // its arc runs from 315 to 360 degrees.
        if (!isActive (j) || !isActive ((j + 1) % numSteps))
            continue;

        // The final true starts a new sub-path, without which straight lines would link arcs that
        // are apart. The arcs stay on the base ring and ignore pitch offsets.
        arcs.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, (float) j * stepAngle, (float) (j + 1) * stepAngle, true);
    }

    g.setColour (colour.withAlpha (0.15f));
    g.strokePath (arcs, juce::PathStrokeType (1.0f));
}

void CanvasEngineViews::drawGrainCloudView (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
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
        // The spread reaches up to half a turn to each side: 0.5 covers a quarter turn either way,
        // 1 the whole circle.
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                           positionAngle - spread * juce::MathConstants<float>::pi,
                           positionAngle + spread * juce::MathConstants<float>::pi, true);
        g.setColour (colour.withAlpha (0.25f));
        g.strokePath (arc, juce::PathStrokeType (2.0f));

        g.setColour (colour.withAlpha (0.5f));
        g.fillEllipse (CanvasRenderer::circle (onCircle (centre, arcRadius, positionAngle), markerRadius));
    }

    const auto grainRadius = juce::jmax (0.04f * radius, 1.5f);

    for (const auto& grain : grains)
    {
        // A raised cosine: 0 at progress 0 and 1, and 1 halfway, so a grain swells and fades in
        // size, brightness and alpha.
        const auto envelope = (1.0f - std::cos (grain.progress * twoPi)) * 0.5f;
        // The start sets the place around the circle, and a gain difference of 1 towards the right
        // turns it 0.15 radians clockwise.
        const auto angle = (grain.gainRight - grain.gainLeft) * 0.15f + grain.start * twoPi;
        // A grain drifts outwards from 0.7 to 0.95 of the radius over its life.
        const auto distance = 0.7f * radius + grain.progress * 0.25f * radius;

        g.setColour (colour.brighter (envelope * 0.5f).withAlpha (juce::jlimit (0.0f, 1.0f, envelope * 0.7f + 0.2f)));
        g.fillEllipse (CanvasRenderer::circle (onCircle (centre, distance, angle), (envelope * 0.6f + 0.7f) * grainRadius));
    }

    if (grains.empty() && playing)
    {
        g.setColour (colour.withAlpha (0.3f));
        g.fillEllipse (CanvasRenderer::circle (onCircle (centre, 0.75f * radius, positionAngle), markerRadius));
    }
}
