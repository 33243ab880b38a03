#pragma once

#include <cmath>

// One object's pass through its spatialiser over a block: the buffer, the
// low-pass filter's coefficients and state (held in registers while the pass
// runs), and the per-sample step that pans, filters and applies the depth
// gain. The filter is juce::dsp::StateVariableTPTFilter's low-pass, computed
// with the same float operations in the same order.
//
// The gains of a stretch of samples are written out from their ramps first,
// with the filter's coefficients for each step of filterStep samples: the
// cutoff follows the smoothed position within the block, worked out at the end
// of each step, and the filter's prewarped gain g ramps there sample by sample
// (its other coefficients worked out from it at each sample), so that movement
// leaves no trace at the block or step rate.
struct SpatialRun
{
    static constexpr int gainChunk = 256;
    static constexpr int filterStep = 16;
    static constexpr int filterStepsPerChunk = gainChunk / filterStep;
    static_assert (gainChunk % filterStep == 0 && filterStep % 4 == 0, "steps start on whole vectors of samples");

    struct Coefficients
    {
        float g, h, gPlusR2; // where the step starts
        float dg;            // added to g before each of its samples
    };

    struct Gains
    {
        float left[gainChunk], right[gainChunk], depth[gainChunk];
        Coefficients filter[filterStepsPerChunk];
    };

    // The filter's damping term 1 / resonance, for a Butterworth low-pass
    // (resonance 1 / sqrt 2).
    static float dampingTerm() noexcept
    {
        static const float term = static_cast<float> (1.0 / (float) (1.0 / std::sqrt (2.0)));
        return term;
    }

    float* left;
    float* right;
    float g, h, gPlusR2;
    float l1, l2, r1, r2;
    // What g moves by at each sample (h and g + r2 follow it); 0 while the
    // cutoff stands still.
    float dg;

    void take (const Coefficients& coefficients) noexcept
    {
        g = coefficients.g;
        h = coefficients.h;
        gPlusR2 = coefficients.gPlusR2;
        dg = coefficients.dg;
    }

    // Sample i of the stretch that starts at offset.
    template <bool panning>
    void step (const Gains& gains, int offset, int i) noexcept
    {
        float inL = left[offset + i];
        float inR = right[offset + i];

        if constexpr (panning)
        {
            inL *= gains.left[i];
            inR *= gains.right[i];
        }

        // The state-variable low-pass, both channels side by side, its
        // coefficients one sample further along their ramp.
        if (dg != 0.0f)
        {
            const float damping = dampingTerm();
            g += dg;
            gPlusR2 = g + damping;
            h = 1.0f / (1.0f + damping * g + g * g);
        }

        const float highL = h * (inL - l1 * gPlusR2 - l2);
        const float highR = h * (inR - r1 * gPlusR2 - r2);
        const float bandL = highL * g + l1;
        const float bandR = highR * g + r1;
        l1 = highL * g + bandL;
        r1 = highR * g + bandR;
        const float lowL = bandL * g + l2;
        const float lowR = bandR * g + r2;
        l2 = bandL * g + lowL;
        r2 = bandR * g + lowR;

        left[offset + i] = lowL * gains.depth[i];
        right[offset + i] = lowR * gains.depth[i];
    }
};
