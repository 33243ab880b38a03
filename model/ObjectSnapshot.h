#pragma once

#include <cstdint>

// Plain copies of the document values that the audio thread needs for one
// object. The message thread fills them from the tree; the audio thread only
// ever reads a copy that it owns (see SpaceObject for the hand-over).

// An axis is 0 (X), 1 (Y), 2 (Z); any other value means "not bound", and the
// record's fixed value is used instead.
struct SpatialAxisRecord
{
    int panAxis = -1;
    int filterAxis = -1;
    int volumeAxis = -1;
    float pan = 0.5f;
    float filter = 1.0f;
    float volume = 1.0f;
};

struct AmbisonicAxisRecord
{
    int azimuthAxis = -1;
    int elevationAxis = -1;
    int distanceAxis = -1;
    float azimuth = 0.5f;
    float elevation = 0.5f;
    float distance = 0.5f;
};

// The parameters that can follow an axis or receive gravity, in the order of
// ObjectSnapshot::parameterAxes and of the gravity mask bits 3 to 20.
enum class SnapshotParameter : int
{
    gain = 0,
    playbackRate,
    loopStart,
    loopEnd,
    seqTempo,
    sampleStart,
    sampleEnd,
    seqAttack,
    seqDecay,
    grainPosition,
    grainSpread,
    grainDensity,
    grainSpeed,
    grainSize,
    grainPitch,
    ambiAzimuth,
    ambiElevation,
    ambiDistance,
    count
};

struct ObjectSnapshot
{
    static constexpr int numParameters = (int) SnapshotParameter::count;

    float posX = 0.0f;
    float posY = 0.0f;
    float posZ = 0.0f;
    SpatialAxisRecord spatial;
    AmbisonicAxisRecord ambisonic;
    int parameterAxes[numParameters] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    float gravity = 0.0f;
    // Bit 0 posX, bit 1 posY, bit 2 posZ, bits 3 to 20 the parameters above.
    uint32_t gravityReceiveMask = 0;
    uint32_t gravityInvertMask = 0;
};
