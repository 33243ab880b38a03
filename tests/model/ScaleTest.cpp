#include "model/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (Scales, BuiltInScalesInListedOrder)
{
    const std::pair<const char*, juce::Array<int>> expected[] = {
        { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Pentatonic Major", { 0, 2, 4, 7, 9 } },
        { "Pentatonic Minor", { 0, 3, 5, 7, 10 } },
        { "Blues", { 0, 3, 5, 6, 7, 10 } },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "Whole Tone", { 0, 2, 4, 6, 8, 10 } },
        { "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { "Diminished (H-W)", { 0, 1, 3, 4, 6, 7, 9, 10 } },
        { "Diminished (W-H)", { 0, 2, 3, 5, 6, 8, 9, 11 } },
        { "Hungarian Minor", { 0, 2, 3, 6, 7, 8, 11 } },
        { "Hirajoshi", { 0, 2, 3, 7, 8 } },
        { "In Sen", { 0, 1, 5, 7, 10 } },
    };

    const auto scales = getBuiltInScales();
    ASSERT_EQ (scales.size(), (int) std::size (expected));

    for (int i = 0; i < scales.size(); ++i)
    {
        EXPECT_EQ (scales[i].name, expected[i].first);
        EXPECT_EQ (scales[i].intervals, expected[i].second) << expected[i].first;
    }

    EXPECT_EQ (getDefaultScale().name, "Chromatic");
    EXPECT_EQ (getDefaultScale().intervals, expected[0].second);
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
