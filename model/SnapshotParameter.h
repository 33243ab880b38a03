#pragma once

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
