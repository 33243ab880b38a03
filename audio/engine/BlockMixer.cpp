#include "audio/engine/BlockMixer.h"

void BlockMixer::prefetchStretch (const float* channel, int start) noexcept
{
    const char* at = reinterpret_cast<const char*> (channel + start);
    __builtin_prefetch (at);
    __builtin_prefetch (at + 64);
}

void BlockMixer::addStretches (const float* const* channels, int numSets, float* const* outputs, int start, int count) noexcept
{
    for (int i = 0; i < numSets; ++i)
    {
        if (i + objectsAhead < numSets)
        {
            prefetchStretch (channels[2 * (i + objectsAhead)], start);
            prefetchStretch (channels[2 * (i + objectsAhead) + 1], start);
        }

        for (int c = 0; c < 2; ++c)
        {
            const float* in = channels[2 * i + c] + start;
            float* out = outputs[c] + start;

            for (int s = 0; s < count; ++s)
                out[s] += in[s];
        }
    }
}

void BlockMixer::encodeStretches (const SetPlan& plan, int numSets, float* const* ambisonic, int blockSamples, int start,
                                  int count) noexcept
{
    // Each set along its move of gains: a curve from the last block's gains
    // to this block's, leaving at the speed the last move ended with (m0 per
    // block) and arriving at the speed of the straight line (d per block), so
    // that no corner falls on the block boundary: at u = i / N,
    // g = g0 + m0 u + (d - m0) u^2 (2 - u).
    const float* const* channels = plan.heardChannels.data();
    const float blockLength = (float) blockSamples;
    const float step = 1.0f / blockLength;
    float mono[stretchSamples];

    for (int i = 0; i < numSets; ++i)
    {
        if (i + objectsAhead < numSets)
        {
            prefetchStretch (channels[2 * (i + objectsAhead)], start);
            prefetchStretch (channels[2 * (i + objectsAhead) + 1], start);
        }

        const auto& set = *plan.heard[(size_t) i];
        const float* left = channels[2 * i] + start;
        const float* right = channels[2 * i + 1] + start;

        for (int s = 0; s < count; ++s)
            mono[s] = (left[s] + right[s]) * 0.5f;

        for (size_t c = 0; c < 4; ++c)
        {
            float* out = ambisonic[c] + start;
            const float from = set.previousEncoderGains[c];
            const float delta = set.encoderGains[c] - from;
            const float leaving = set.encoderStartSlopes[c] * blockLength;
            const float bend = delta - leaving;

            for (int s = 0; s < count; ++s)
            {
                const float u = (float) (start + s) * step;
                out[s] += mono[s] * (from + leaving * u + bend * u * u * (2.0f - u));
            }
        }
    }
}

void BlockMixer::mixStretch (const Block& block, int start, int end) noexcept
{
    const int count = end - start;

    // Each sample adds the objects in map order, as a mix by objects would,
    // then the previous Space's objects, fading out: in binaural output both
    // encoded into the ambisonic field, else into the stereo mix.
    if (block.binaural)
    {
        encodeStretches (block.plan, block.numHeard, block.ambisonicChannels, block.blockSamples, start, count);
        encodeStretches (block.outgoingPlan, block.numOutgoingHeard, block.ambisonicChannels, block.blockSamples, start, count);
    }
    else
    {
        addStretches (block.plan.heardChannels.data(), block.numHeard, block.mixChannels, start, count);
        addStretches (block.outgoingPlan.heardChannels.data(), block.numOutgoingHeard, block.mixChannels, start, count);
    }
}
