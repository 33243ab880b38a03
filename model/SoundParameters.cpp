/*
 * Looks up rows of the parameter table, by number or by tree key. The compile-time checks tie row
 * order to the enums, which lets definition index the table directly, while find compares keys row
 * by row.
 */
#include "model/SoundParameters.h"

// The snapshot parameters come first, in SnapshotParameter order, so that a
// parameter's row is found by its number; no other row names one.
struct SoundParameterRowOrder
{
    static constexpr bool holds() noexcept
    {
        // Tested first, because the loop below would accept a table that ends early.
        if (SoundParameters::numRows() < SoundParameters::count)
            return false;

        for (int i = 0; i < SoundParameters::numRows(); ++i)
        {
            const auto expected = i < SoundParameters::count ? (SnapshotParameter) i : SoundParameters::none;

            if (SoundParameters::row (i).parameter != expected)
                return false;
        }

        return true;
    }
};

static_assert (SoundParameterRowOrder::holds(), "the snapshot parameters lead the table in their order");
static_assert (SoundParameters::numRows() == (int) StoredValue::count, "one row per StoredValue");

const SoundParameterDefinition& SoundParameters::definition (SnapshotParameter parameter) noexcept
{
    // Clamping keeps the index inside the snapshot rows: SnapshotParameter::count, 18, gives row
    // 17, ambiDistance.
    return rows[juce::jlimit (0, count - 1, (int) parameter)];
}

const SoundParameterDefinition* SoundParameters::find (const juce::Identifier& key) noexcept
{
    for (const auto& r : rows)
        if (r.key == key)
            return &r;

    return nullptr;
}

bool SoundParameters::belongsTo (SnapshotParameter parameter, int sourceType) noexcept
{
    const auto& d = definition (parameter);
    return d.sourceType == everySoundObject || d.sourceType == sourceType;
}
