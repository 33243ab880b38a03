#pragma once

#include "audio/effects/EffectParameters.h"
#include "model/ObjectSnapshot.h"

#include <cstdint>

// Plain copies of the document values the audio block needs beyond an
// object's snapshot. The engine's tree listeners fill them on the message
// thread after every edit and hand them over through a LatestValue, so the
// audio thread never reads the tree. Each has a fixed size: a chain longer
// than maxEffects, or a path with more than maxPoints points, is only seen up
// to that size by modulation and path following.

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

// One child of an `fxChain`, counted whether it is an effect or not.
struct EffectNodeValues
{
    static constexpr int maxExposed = 32;

    bool isEffect = false;
    int type = 0;
    bool enabled = true;
    double values[EffectParameters::numBuiltIn] = {};
    uint32_t hasValue = 0; // bit q: the node stores built-in parameter q
    int receive[EffectParameters::numBuiltIn] = {};
    int numExposed = 0;
    ExposedParamValues exposed[maxExposed];

    // The stored built-in value, or 0 when the node does not hold it.
    double valueOrZero (int q) const noexcept { return (hasValue & (1u << q)) != 0 ? values[q] : 0.0; }

    // The first exposed parameter with that index, or null.
    const ExposedParamValues* findExposed (int paramIndex) const noexcept
    {
        for (int i = 0; i < numExposed; ++i)
            if (exposed[i].paramIndex == paramIndex)
                return exposed + i;

        return nullptr;
    }
};

struct ChainValues
{
    static constexpr int maxEffects = 16;

    int numChildren = 0;
    EffectNodeValues children[maxEffects];
};

struct PathPointList
{
    static constexpr int maxPoints = 256;

    int count = 0;
    float x[maxPoints] = {};
    float y[maxPoints] = {};
    float z[maxPoints] = {};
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
