#pragma once

#include "model/ModelTypes.h"
#include "model/SnapshotParameter.h"
#include "model/TreeKeys.h"

#include <cmath>
#include <iterator>

// The rows of the parameter table by name, after the snapshot parameters
// (which lead the table and are named by SnapshotParameter): the other stored
// numbers, each named after its tree key.
enum class StoredValue : int
{
    spatialPan = (int) SnapshotParameter::count,
    spatialFilter,
    spatialVolume,
    gravity,
    pathSpeed,
    backgroundOpacity,
    tempo,
    numSteps,
    count
};

// One stored number of the document, described once: its key, whose value it
// is, its range, the value a new node gets, what a reader takes when a node
// does not store it, and, for the parameters an axis, an oscillator or
// gravity can move, how an axis sweeps it and how far a full modulation swing
// moves it. The node builders, the accessors, the engine's setters, the axis
// bindings, the modulation, the controller ranges and the inspector's sliders
// all read this table, so a default or a range is never written twice.
struct SoundParameterDefinition
{
    SnapshotParameter parameter; // SnapshotParameter::count for a value outside the snapshot
    const juce::Identifier& key;
    const juce::Identifier* gravityReceiveKey; // where an object stores whether it receives gravity; null for none
    int sourceType; // the ObjectType that has it, or SoundParameters' everySoundObject, space or composition
    double minimum; // the range a value is kept in
    double maximum;
    bool setterClamps;      // false: an edited value is taken as it is (the tempo, the path speed)
    double defaultValue;    // a new node's value
    double baseWhenAbsent;  // what modulation starts from when the object does not store it
    double shownWhenAbsent; // what is shown, and read where a reader has a fallback, when the node does not store it
    double axisLow;         // the value at axis position 0 ...
    double axisHigh;        // ... and at 1, in a straight line between
    double modulationScale; // how far an oscillator output or gravity offset of 1 moves it
    bool wholeNumber;       // kept as an int (the grain density)

    // One of the parameters the snapshot carries (and an axis, an oscillator
    // or gravity moves in the engine).
    constexpr bool isSnapshotParameter() const noexcept { return parameter != SnapshotParameter::count; }

    // An edited or stored value as the source takes it.
    double setterValue (double value) const noexcept { return setterClamps ? juce::jlimit (minimum, maximum, value) : value; }

    // The value an axis position (0..1) gives.
    double axisValue (double position) const noexcept
    {
        const double value = axisLow + (axisHigh - axisLow) * position;
        return setterClamps ? juce::jlimit (minimum, maximum, value) : value;
    }

    // The value for one block from the stored base and a modulation amount;
    // no modulation gives the stored value as the setter takes it.
    double modulatedValue (double base, double amount) const noexcept
    {
        if (amount == 0.0)
            return setterValue (base);

        const double swing = modulationScale * amount;
        return juce::jlimit (minimum, maximum, base + (wholeNumber ? std::trunc (swing) : swing));
    }
};

class SoundParameters
{
public:
    // The snapshot parameters, the first rows of the table.
    static constexpr int count = (int) SnapshotParameter::count;

    // Owners besides an ObjectType, in SoundParameterDefinition::sourceType.
    static constexpr int everySoundObject = -1;
    static constexpr int space = -2;
    static constexpr int composition = -3;

    // The definition of a snapshot parameter (in SnapshotParameter order).
    static const SoundParameterDefinition& definition (SnapshotParameter parameter) noexcept;
    // The row with that tree key, or null for a key the table does not hold.
    static const SoundParameterDefinition* find (const juce::Identifier& key) noexcept;
    // True when a source of that ObjectType has the parameter.
    static bool belongsTo (SnapshotParameter parameter, int sourceType) noexcept;

    // Every row: the snapshot parameters in SnapshotParameter order, then the
    // other stored values.
    static constexpr int numRows() noexcept { return (int) std::size (rows); }
    static constexpr const SoundParameterDefinition& row (int index) noexcept { return rows[index]; }

    // True when a sound object of any type stores the row's value (a Path
    // stores none of them).
    static constexpr bool isObjectValue (const SoundParameterDefinition& d) noexcept { return d.sourceType >= everySoundObject; }

    // True when an object of that ObjectType keeps the row's value: a sound
    // object those of every sound object and of its own type, a Path none.
    static constexpr bool isKeptBy (const SoundParameterDefinition& d, int objectType) noexcept
    {
        return d.sourceType == objectType || (d.sourceType == everySoundObject && objectType != (int) ObjectType::Path);
    }

    // A row by name, also while compiling (a record's first values, constants).
    static constexpr const SoundParameterDefinition& row (StoredValue value) noexcept { return rows[(int) value]; }
    static constexpr const SoundParameterDefinition& row (SnapshotParameter value) noexcept { return rows[(int) value]; }
    static constexpr double defaultOf (StoredValue value) noexcept { return row (value).defaultValue; }
    static constexpr double defaultOf (SnapshotParameter value) noexcept { return row (value).defaultValue; }

private:
    static constexpr int looper = (int) ObjectType::WaveLooper;
    static constexpr int sequencer = (int) ObjectType::StepSequencer;
    static constexpr int granular = (int) ObjectType::Granular;
    static constexpr SnapshotParameter none = SnapshotParameter::count;
    using P = SnapshotParameter;

    // In StoredValue order: the snapshot parameters first. The tempo is
    // the one of them taken unclamped from an edit; its range bounds what
    // modulation makes of it. An axis sweeps the grain density over 1..32
    // only, so that the upper half of its range stays for edits and
    // modulation. A new object stores gain 1 but reads 0 without one (so
    // modulation starts from silence). The rows after them move with nothing
    // in the engine; their axis range is their range, for display. The path
    // speed is taken as stored. The number of steps reads 16 where a
    // sequencer does not store it. Only the snapshot parameters receive gravity.
    // clang-format off
    static constexpr SoundParameterDefinition rows[] = {
        //                                                gravity key                        owner             min    max    clamps dflt   absent shown  axLo   axHi    scale  whole
        { P::gain,          TreeKeys::gain,               &TreeKeys::gravRecvGain,           everySoundObject, 0.0,   2.0,   true,  1.0,   0.0,   0.0,   0.0,   2.0,    1.0,   false },
        { P::playbackRate,  TreeKeys::playbackRate,       &TreeKeys::gravRecvPlaybackRate,   looper,           -2.0,  2.0,   true,  1.0,   0.0,   1.0,   -2.0,  2.0,    1.0,   false },
        { P::loopStart,     TreeKeys::loopStart,          &TreeKeys::gravRecvLoopStart,      looper,           0.0,   1.0,   true,  0.0,   0.0,   0.0,   0.0,   1.0,    1.0,   false },
        { P::loopEnd,       TreeKeys::loopEnd,            &TreeKeys::gravRecvLoopEnd,        looper,           0.0,   1.0,   true,  1.0,   1.0,   1.0,   0.0,   1.0,    1.0,   false },
        { P::seqTempo,      TreeKeys::seqTempo,           &TreeKeys::gravRecvSeqTempo,       sequencer,        20.0,  999.0, false, 120.0, 120.0, 120.0, 20.0,  999.0,  200.0, false },
        { P::sampleStart,   TreeKeys::sampleStart,        &TreeKeys::gravRecvSampleStart,    sequencer,        0.0,   1.0,   true,  0.0,   0.0,   0.0,   0.0,   1.0,    1.0,   false },
        { P::sampleEnd,     TreeKeys::sampleEnd,          &TreeKeys::gravRecvSampleEnd,      sequencer,        0.0,   1.0,   true,  1.0,   1.0,   1.0,   0.0,   1.0,    1.0,   false },
        { P::seqAttack,     TreeKeys::seqAttack,          &TreeKeys::gravRecvSeqAttack,      sequencer,        0.001, 2.0,   true,  0.01,  0.01,  0.01,  0.001, 2.0,    2.0,   false },
        { P::seqDecay,      TreeKeys::seqDecay,           &TreeKeys::gravRecvSeqDecay,       sequencer,        0.001, 2.0,   true,  0.1,   0.1,   0.1,   0.001, 2.0,    2.0,   false },
        { P::grainPosition, TreeKeys::grainPosition,      &TreeKeys::gravRecvGrainPosition,  granular,         0.0,   1.0,   true,  0.5,   0.0,   0.5,   0.0,   1.0,    1.0,   false },
        { P::grainSpread,   TreeKeys::grainSpread,        &TreeKeys::gravRecvGrainSpread,    granular,         0.0,   1.0,   true,  0.1,   0.0,   0.1,   0.0,   1.0,    1.0,   false },
        { P::grainDensity,  TreeKeys::grainDensity,       &TreeKeys::gravRecvGrainDensity,   granular,         1.0,   64.0,  true,  8.0,   0.0,   8.0,   1.0,   32.0,   32.0,  true  },
        { P::grainSpeed,    TreeKeys::grainSpeed,         &TreeKeys::gravRecvGrainSpeed,     granular,         0.1,   100.0, true,  10.0,  0.0,   10.0,  0.1,   100.0,  50.0,  false },
        { P::grainSize,     TreeKeys::grainSize,          &TreeKeys::gravRecvGrainSize,      granular,         1.0,   500.0, true,  50.0,  0.0,   50.0,  1.0,   500.0,  250.0, false },
        { P::grainPitch,    TreeKeys::grainPitch,         &TreeKeys::gravRecvGrainPitch,     granular,         0.25,  4.0,   true,  1.0,   0.0,   1.0,   0.25,  4.0,    2.0,   false },
        { P::ambiAzimuth,   TreeKeys::ambiAzimuth,        &TreeKeys::gravRecvAmbiAzimuth,    everySoundObject, 0.0,   1.0,   true,  0.5,   0.5,   0.5,   0.0,   1.0,    1.0,   false },
        { P::ambiElevation, TreeKeys::ambiElevation,      &TreeKeys::gravRecvAmbiElevation,  everySoundObject, 0.0,   1.0,   true,  0.5,   0.5,   0.5,   0.0,   1.0,    1.0,   false },
        { P::ambiDistance,  TreeKeys::ambiDistance,       &TreeKeys::gravRecvAmbiDistance,   everySoundObject, 0.0,   1.0,   true,  0.5,   0.5,   0.5,   0.0,   1.0,    1.0,   false },
        { none,             TreeKeys::spatialPan,         nullptr,                           everySoundObject, 0.0,   1.0,   true,  0.5,   0.5,   0.5,   0.0,   1.0,    0.0,   false },
        { none,             TreeKeys::spatialFilter,      nullptr,                           everySoundObject, 0.0,   1.0,   true,  1.0,   1.0,   1.0,   0.0,   1.0,    0.0,   false },
        { none,             TreeKeys::spatialVolume,      nullptr,                           everySoundObject, 0.0,   1.0,   true,  1.0,   1.0,   1.0,   0.0,   1.0,    0.0,   false },
        { none,             TreeKeys::gravity,            nullptr,                           everySoundObject, 0.0,   1.0,   true,  0.0,   0.0,   0.0,   0.0,   1.0,    0.0,   false },
        { none,             TreeKeys::pathSpeed,          nullptr,                           everySoundObject, 0.1,   40.0,  false, 1.0,   1.0,   1.0,   0.1,   40.0,   0.0,   false },
        { none,             TreeKeys::backgroundOpacity,  nullptr,                           space,            0.0,   1.0,   true,  0.5,   0.5,   0.5,   0.0,   1.0,    0.0,   false },
        { none,             TreeKeys::tempo,              nullptr,                           composition,      20.0,  300.0, true,  120.0, 120.0, 120.0, 20.0,  300.0,  0.0,   false },
        { none,             TreeKeys::numSteps,           nullptr,                           sequencer,        1.0,   16.0,  true,  8.0,   8.0,   16.0,  1.0,   16.0,   0.0,   true  },
    };
    // clang-format on

    friend struct SoundParameterRowOrder;
};
