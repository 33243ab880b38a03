#pragma once

#include "model/ModelTypes.h"
#include "model/ObjectSnapshot.h"

#include <juce_core/juce_core.h>

// The sound parameters of an object (the ones an axis, an oscillator or
// gravity can move), each described once: its key, the kind of source that
// has it, its range, the value a new object gets, how an axis sweeps it and
// how far a full modulation swing moves it. The engine's setters, the axis
// bindings, the modulation and the inspector's sliders all read this table,
// so a range or a mapping is never written twice.
struct SoundParameterDefinition
{
    SnapshotParameter parameter;
    const juce::Identifier& key;
    int sourceType; // the ObjectType that has it; -1 for every sound object
    double minimum; // the range a value is kept in
    double maximum;
    bool setterClamps;      // false: an edited value is taken as it is (the tempo)
    double defaultValue;    // a new object's value
    double baseWhenAbsent;  // what modulation starts from when the object does not store it
    double axisLow;         // the value at axis position 0 ...
    double axisHigh;        // ... and at 1, in a straight line between
    double modulationScale; // how far an oscillator output or gravity offset of 1 moves it
    bool wholeNumber;       // kept as an int (the grain density)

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
    static constexpr int count = ObjectSnapshot::numParameters;

    // The definition of a snapshot parameter (in SnapshotParameter order).
    static const SoundParameterDefinition& definition (SnapshotParameter parameter) noexcept;
    // The definition with that tree key, or null for a key that is not a sound parameter.
    static const SoundParameterDefinition* find (const juce::Identifier& key) noexcept;
    // True when a source of that ObjectType has the parameter.
    static bool belongsTo (SnapshotParameter parameter, int sourceType) noexcept;
};
