/*
 * Answers from one constant table which range, default and sound source a snapshot parameter has.
 * definition and belongsTo reach a row by the parameter's number, find searches the rows by
 * property key, and all of them go through entry, which does no bounds check of its own. The order
 * of the rows therefore matters: each must stand at its parameter's enum value.
 */
#include "audio/engine/SoundParameters.h"

#include "model/TreeKeys.h"

namespace
{
constexpr int looper = (int) ObjectType::WaveLooper;
constexpr int sequencer = (int) ObjectType::StepSequencer;
constexpr int granular = (int) ObjectType::Granular;
// Must differ from the value of each object type used in the table, or that type's rows would
// count as shared by all sources.
constexpr int anySource = -1;

using P = SnapshotParameter;

// In SnapshotParameter order. The tempo is the one value taken unclamped
// from an edit; its range bounds what modulation makes of it. An axis
// sweeps the grain density over 1..32 only, so that the upper half of its
// range stays for edits and modulation.
const SoundParameterDefinition& entry (int index) noexcept
{
    // clang-format off
    static const SoundParameterDefinition table[] = {
        //                                                 min     max     clamps default absent  axisLow axisHigh scale  whole
        { P::gain,          TreeKeys::gain,          anySource, 0.0,   2.0,   true,  1.0,   0.0,   0.0,   2.0,    1.0,   false },
        { P::playbackRate,  TreeKeys::playbackRate,  looper,    -2.0,  2.0,   true,  1.0,   0.0,   -2.0,  2.0,    1.0,   false },
        { P::loopStart,     TreeKeys::loopStart,     looper,    0.0,   1.0,   true,  0.0,   0.0,   0.0,   1.0,    1.0,   false },
        { P::loopEnd,       TreeKeys::loopEnd,       looper,    0.0,   1.0,   true,  1.0,   1.0,   0.0,   1.0,    1.0,   false },
        { P::seqTempo,      TreeKeys::seqTempo,      sequencer, 20.0,  999.0, false, 120.0, 120.0, 20.0,  999.0,  200.0, false },
        { P::sampleStart,   TreeKeys::sampleStart,   sequencer, 0.0,   1.0,   true,  0.0,   0.0,   0.0,   1.0,    1.0,   false },
        { P::sampleEnd,     TreeKeys::sampleEnd,     sequencer, 0.0,   1.0,   true,  1.0,   1.0,   0.0,   1.0,    1.0,   false },
        { P::seqAttack,     TreeKeys::seqAttack,     sequencer, 0.001, 2.0,   true,  0.01,  0.01,  0.001, 2.0,    2.0,   false },
        { P::seqDecay,      TreeKeys::seqDecay,      sequencer, 0.001, 2.0,   true,  0.1,   0.1,   0.001, 2.0,    2.0,   false },
        { P::grainPosition, TreeKeys::grainPosition, granular,  0.0,   1.0,   true,  0.5,   0.0,   0.0,   1.0,    1.0,   false },
        { P::grainSpread,   TreeKeys::grainSpread,   granular,  0.0,   1.0,   true,  0.1,   0.0,   0.0,   1.0,    1.0,   false },
        { P::grainDensity,  TreeKeys::grainDensity,  granular,  1.0,   64.0,  true,  8.0,   0.0,   1.0,   32.0,   32.0,  true  },
        { P::grainSpeed,    TreeKeys::grainSpeed,    granular,  0.1,   100.0, true,  10.0,  0.0,   0.1,   100.0,  50.0,  false },
        { P::grainSize,     TreeKeys::grainSize,     granular,  1.0,   500.0, true,  50.0,  0.0,   1.0,   500.0,  250.0, false },
        { P::grainPitch,    TreeKeys::grainPitch,    granular,  0.25,  4.0,   true,  1.0,   0.0,   0.25,  4.0,    2.0,   false },
        { P::ambiAzimuth,   TreeKeys::ambiAzimuth,   anySource, 0.0,   1.0,   true,  0.5,   0.5,   0.0,   1.0,    1.0,   false },
        { P::ambiElevation, TreeKeys::ambiElevation, anySource, 0.0,   1.0,   true,  0.5,   0.5,   0.0,   1.0,    1.0,   false },
        { P::ambiDistance,  TreeKeys::ambiDistance,  anySource, 0.0,   1.0,   true,  0.5,   0.5,   0.0,   1.0,    1.0,   false },
    };
    // clang-format on

    static_assert (std::size (table) == (size_t) SoundParameters::count, "one entry per snapshot parameter");
    // The assertion above counts the rows but does not compare their order with the enum, so a new
    // parameter needs its row at the matching place.
    return table[index];
}
} // namespace

const SoundParameterDefinition& SoundParameters::definition (SnapshotParameter parameter) noexcept
{
    // A number outside the enum lands on the nearest end: with 18 rows, -1 gives the gain row and
    // 18 gives index 17, the ambiDistance row.
    return entry (juce::jlimit (0, count - 1, (int) parameter));
}

// Walks the rows in order and returns the first match, or null for a key that is in none of them.
// The pointer leads into the static table, so the caller must not delete it.
const SoundParameterDefinition* SoundParameters::find (const juce::Identifier& key) noexcept
{
    for (int k = 0; k < count; ++k)
        if (entry (k).key == key)
            return &entry (k);

    return nullptr;
}

bool SoundParameters::belongsTo (SnapshotParameter parameter, int sourceType) noexcept
{
    const auto& d = definition (parameter);
    // loopStart, for example, fits only the looper, while gain fits whatever type is passed.
    return d.sourceType == anySource || d.sourceType == sourceType;
}
