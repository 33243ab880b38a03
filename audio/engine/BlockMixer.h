#pragma once

#include "audio/engine/SetPlan.h"

// Adds one stretch of a block's rendered objects into the bus: the stereo
// mix, or in binaural output the first-order ambisonic field each object is
// encoded into along its move of gains (the previous Space's objects too,
// where they stood). Each sample adds the objects in the
// plan's order, so a stretch is the same sum whichever thread adds it.
class BlockMixer
{
public:
    // What one block's mix reads and writes.
    struct Block
    {
        const SetPlan& plan;
        const SetPlan& outgoingPlan; // the previous Space's objects, fading out
        int numHeard = 0;
        int numOutgoingHeard = 0;
        bool binaural = false;
        int blockSamples = 0;
        float* const* mixChannels = nullptr;       // 2 channels
        float* const* ambisonicChannels = nullptr; // 4 channels
    };

    // Samples a stretch adds up: a few cache lines of each object's channels.
    static constexpr int stretchSamples = 64;

    // Audio thread or a helper: samples start to end (at most stretchSamples).
    static void mixStretch (const Block& block, int start, int end) noexcept;

private:
    // Adds a stretch of each listed set's two channels into the two outputs.
    static void addStretches (const float* const* channels, int numSets, float* const* outputs, int start, int count) noexcept;
    // Encodes a stretch of each listed set of the plan into the four ambisonic channels.
    static void encodeStretches (const SetPlan& plan, int numSets, float* const* ambisonic, int blockSamples, int start,
                                 int count) noexcept;
    static void prefetchStretch (const float* channel, int start) noexcept;

    // The mix reads sound that other processors have just written, a few
    // cache lines per object; asking for them a few objects ahead keeps many
    // of those transfers under way at once.
    static constexpr int objectsAhead = 4;
};
