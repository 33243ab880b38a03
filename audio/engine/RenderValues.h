#pragma once

#include "audio/effects/EffectParameters.h"
#include "model/ObjectSnapshot.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Plain copies of the document values the audio block needs beyond an
// object's snapshot. The engine's tree listeners fill them on the message
// thread after every edit and hand them over through a LatestValue, so the
// audio thread never reads the tree. The chain and path copies are sized on
// the message thread when they are read from the document, and travel through
// a SizedLatestValue that grows with them, so every effect, exposed parameter
// and path point reaches the audio thread.

// The stored values of the sound parameters that modulation starts from, in
// SnapshotParameter order (gain and the ambisonic values are not used here).
struct ObjectParameterValues
{
    double base[ObjectSnapshot::numParameters] = {};
};

struct ExposedParamValues
{
    int paramIndex = -1;
    double value = 0.0;
    double min = 0.0;
    double max = 1.0;
    int gravRecvMode = 0;
};

// One child of an `fxChain`, counted whether it is an effect or not. Its
// exposed plug-in parameters are a run of the chain's list of them.
struct EffectNodeValues
{
    bool isEffect = false;
    int type = 0;
    bool enabled = true;
    double values[EffectParameters::numBuiltIn] = {};
    uint32_t hasValue = 0; // bit q: the node stores built-in parameter q
    int receive[EffectParameters::numBuiltIn] = {};
    int firstExposed = 0;
    int numExposed = 0;

    // The stored built-in value, or 0 when the node does not hold it.
    double valueOrZero (int q) const noexcept { return (hasValue & (1u << q)) != 0 ? values[q] : 0.0; }
};

// The values of an `fxChain` node. The vectors are sized when the value is
// built; copies between values of enough room never allocate.
struct ChainValues
{
    int numChildren = 0;
    int numExposed = 0;
    std::vector<EffectNodeValues> children; // room: its size
    std::vector<ExposedParamValues> exposed;

    const EffectNodeValues& child (int j) const noexcept { return children[(size_t) j]; }
    const ExposedParamValues& exposedOf (const EffectNodeValues& node, int i) const noexcept
    {
        return exposed[(size_t) (node.firstExposed + i)];
    }

    // The node's first exposed parameter with that index, or null.
    const ExposedParamValues* findExposed (const EffectNodeValues& node, int paramIndex) const noexcept
    {
        for (int i = 0; i < node.numExposed; ++i)
            if (exposedOf (node, i).paramIndex == paramIndex)
                return &exposedOf (node, i);

        return nullptr;
    }

    bool fits (const ChainValues& other) const noexcept
    {
        return other.numChildren <= (int) children.size() && other.numExposed <= (int) exposed.size();
    }

    void copyFrom (const ChainValues& other) noexcept
    {
        std::copy_n (other.children.begin(), other.numChildren, children.begin());
        std::copy_n (other.exposed.begin(), other.numExposed, exposed.begin());
        numChildren = other.numChildren;
        numExposed = other.numExposed;
    }

    // Twice the room the other needs (at least a little), so a chain that
    // grows by one effect at a time is not resized at every step.
    ChainValues withRoomFor (const ChainValues& other) const
    {
        ChainValues result;
        result.children.resize ((size_t) juce::jmax (8, 2 * other.numChildren));
        result.exposed.resize ((size_t) juce::jmax (8, 2 * other.numExposed));
        return result;
    }
};

struct PathPointList
{
    int count = 0;
    std::vector<float> x, y, z; // room: their size

    void add (float px, float py, float pz)
    {
        x.push_back (px);
        y.push_back (py);
        z.push_back (pz);
        count = (int) x.size();
    }

    bool fits (const PathPointList& other) const noexcept { return other.count <= (int) x.size(); }

    void copyFrom (const PathPointList& other) noexcept
    {
        std::copy_n (other.x.begin(), other.count, x.begin());
        std::copy_n (other.y.begin(), other.count, y.begin());
        std::copy_n (other.z.begin(), other.count, z.begin());
        count = other.count;
    }

    PathPointList withRoomFor (const PathPointList& other) const
    {
        PathPointList result;
        const auto room = (size_t) juce::jmax (16, 2 * other.count);
        result.x.resize (room);
        result.y.resize (room);
        result.z.resize (room);
        return result;
    }
};

struct LfoSettings
{
    float rate = 0.0f;
    float depth = 0.0f;
    int shape = 0;
    float phase = 0.0f;
    bool hasOffset = false;
    float offset = 0.0f;
    bool hasSlew = false;
    float slew = 0.0f;
    uint32_t version = 0;
};
