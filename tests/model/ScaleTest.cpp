#include "model/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
ScaleDefinition builtInScale (const juce::String& name)
{
    for (const auto& scale : getBuiltInScales())
        if (scale.name == name)
            return scale;

    ADD_FAILURE() << "no built-in scale named " << name;
    return {};
}

int pitchClass (int note) { return ((note - Scale::rootNote) % 12 + 12) % 12; }
} // namespace

// A session stores the chosen scale by name, and the inspector lists the
// scales in this order: a renamed or reordered scale changes what a stored
// sequencer plays or what the Scale box shows.
TEST (Scales, BuiltInScalesAreUsableAndNamedOnce)
{
    const auto scales = getBuiltInScales();
    ASSERT_EQ (scales.size(), 19);
    EXPECT_EQ (scales.getFirst().name, "Chromatic");
    EXPECT_EQ (scales.getLast().name, "In Sen");
    EXPECT_EQ (getDefaultScale().name, "Chromatic");
    EXPECT_EQ (getDefaultScale().intervals, scales.getFirst().intervals);
    EXPECT_EQ (getDefaultScale().intervals.size(), 12);

    juce::StringArray names;

    for (const auto& scale : scales)
    {
        SCOPED_TRACE (scale.name);
        EXPECT_FALSE (names.contains (scale.name));
        names.add (scale.name);

        ASSERT_FALSE (scale.intervals.isEmpty());
        EXPECT_EQ (scale.intervals.getFirst(), 0); // every scale holds its root
        for (int i = 1; i < scale.intervals.size(); ++i)
            EXPECT_LT (scale.intervals[i - 1], scale.intervals[i]);
        EXPECT_LE (scale.intervals.getLast(), 11);
    }
}

// Sweeping a value from 0 to 1 through each built-in scale plays only notes of
// that scale, rising, and reaches every one of its notes in the range.
TEST (Scales, EveryBuiltInScaleQuantizesToItsOwnNotes)
{
    for (const auto& definition : getBuiltInScales())
    {
        SCOPED_TRACE (definition.name);
        Scale scale;
        scale.setScale (definition);

        juce::Array<int> reached;
        int previous = Scale::lowestNote;
        constexpr int numValues = 2401;

        for (int i = 0; i < numValues; ++i)
        {
            const auto note = scale.quantizeToNote ((float) i / (float) (numValues - 1));
            ASSERT_TRUE (definition.intervals.contains (pitchClass (note))) << "note " << note;
            ASSERT_GE (note, previous);
            previous = note;
            reached.addIfNotAlreadyThere (note);
        }

        EXPECT_EQ (reached, scale.getAllowedNotes());
        EXPECT_EQ (reached.getFirst(), Scale::lowestNote); // C2 and C7 are roots of every scale
        EXPECT_EQ (reached.getLast(), Scale::highestNote);
    }
}

// The degrees that tell one scale from its neighbours, as a musician hears
// them: a wrong interval in any of these changes the scale's character.
TEST (Scales, ScalesHaveTheirCharacteristicDegrees)
{
    struct Case
    {
        const char* scale;
        int numNotes;
        std::vector<int> holds, lacks; // semitones above the root
    };

    const Case cases[] = {
        { "Major", 7, { 4, 5, 11 }, { 3, 10 } },
        { "Natural Minor", 7, { 3, 8, 10 }, { 4, 11 } },
        { "Harmonic Minor", 7, { 3, 8, 11 }, { 10 } },
        { "Melodic Minor", 7, { 3, 9, 11 }, { 8, 10 } },
        { "Pentatonic Major", 5, { 2, 4, 7, 9 }, { 5, 11 } },
        { "Pentatonic Minor", 5, { 3, 5, 7, 10 }, { 2, 8 } },
        { "Blues", 6, { 3, 6, 10 }, { 4 } },
        { "Dorian", 7, { 3, 9, 10 }, { 8 } },
        { "Mixolydian", 7, { 4, 10 }, { 11 } },
        { "Lydian", 7, { 4, 6, 11 }, { 5 } },
        { "Phrygian", 7, { 1, 3 }, { 2 } },
        { "Locrian", 7, { 1, 6 }, { 7 } },
        { "Whole Tone", 6, { 2, 4, 6, 8, 10 }, { 7 } },
        { "Diminished (H-W)", 8, { 1, 3, 4, 6 }, { 2 } },
        { "Diminished (W-H)", 8, { 2, 3, 5, 6 }, { 1 } },
        { "Hungarian Minor", 7, { 3, 6, 8, 11 }, { 5 } },
        { "Hirajoshi", 5, { 2, 3, 7, 8 }, { 5 } },
        { "In Sen", 5, { 1, 5, 7, 10 }, { 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto definition = builtInScale (c.scale);
        EXPECT_EQ (definition.intervals.size(), c.numNotes);

        for (auto degree : c.holds)
            EXPECT_TRUE (definition.intervals.contains (degree)) << "lacks " << degree;
        for (auto degree : c.lacks)
            EXPECT_FALSE (definition.intervals.contains (degree)) << "holds " << degree;
    }
}

TEST (Scales, ValuesMapToTheNearestScaleNote)
{
    struct Case
    {
        const char* scale; // empty name: no intervals at all
        float value;
        int note;
        float frequency;
    };

    const Case cases[] = {
        { "Chromatic", 0.0f, 36, 65.41f },
        { "Chromatic", 1.0f, 96, 2093.0f },
        { "Chromatic", 0.5f, 66, 369.99f },
        { "Chromatic", -3.0f, 36, 65.41f },                                   // clamped
        { "Chromatic", 7.0f, 96, 2093.0f },                                   // clamped
        { "Chromatic", std::numeric_limits<float>::quiet_NaN(), 36, 65.41f }, // not a number
        { "Major", 0.5f, 65, 349.23f },                                       // 65 and 67 equally near: the lower
        { "Major", 0.51f, 67, 392.0f },
        { "Whole Tone", 1.0f, 96, 2093.0f },
        { "", 0.3f, 60, 261.63f },
        { "", 1.0f, 60, 261.63f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + juce::String (c.value));
        Scale scale;
        ScaleDefinition definition{ c.scale, {} };

        for (const auto& builtIn : getBuiltInScales())
            if (builtIn.name == c.scale)
                definition = builtIn;

        scale.setScale (definition);
        EXPECT_EQ (scale.quantizeToNote (c.value), c.note);
        EXPECT_NEAR (scale.quantizeToFrequency (c.value), c.frequency, 0.01f);
    }
}

TEST (Scales, NoteTableHoldsTheScaleNotesOfTheRange)
{
    Scale scale;
    EXPECT_EQ (scale.getAllowedNotes().size(), 61);
    EXPECT_EQ (scale.getAllowedNotes().getFirst(), 36);
    EXPECT_EQ (scale.getAllowedNotes().getLast(), 96);

    scale.setScale ({ "Pentatonic Minor", { 0, 3, 5, 7, 10 } });
    const juce::Array<int> firstOctave{ 36, 39, 41, 43, 46, 48 };
    for (int i = 0; i < firstOctave.size(); ++i)
        EXPECT_EQ (scale.getAllowedNotes()[i], firstOctave[i]);
    EXPECT_EQ (scale.getAllowedNotes().size(), 26); // five notes in each of five octaves, plus C7
}
