/*
 * Pins the exact layout of newly made composition, space and object trees: node types, child
 * counts, property order, stored kinds and fixed values. Tables of StoredProperty rows describe
 * each node, and expectProperties holds one table against one node, row i against property i. The
 * uuid and a sound object's colour are left void in the tables and have tests of their own further
 * down. Adding, reordering or retyping a default property therefore means changing its table here
 * as well.
 */
#include "model/DefaultNodes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The types told apart in a juce::var. An int and a double of equal value are different kinds, so
// 0 stored where 0.0 is expected fails.
enum class Kind
{
    Int,
    Double,
    Bool,
    Text
};

// One property as a session file stores it: its key text, its kind and, when
// the value is fixed, its value (void for values drawn at random).
struct StoredProperty
{
    const char* key;
    Kind kind;
    // An empty string is not void: a row with "" still has its value compared, while a row with {}
    // has only its key and kind checked.
    juce::var value;
};

// Asks the var for the type it holds, without converting: a var made from 1 is an int, and neither
// a double nor a bool.
bool hasKind (const juce::var& v, Kind kind)
{
    switch (kind)
    {
        case Kind::Int:
            return v.isInt();
        case Kind::Double:
            return v.isDouble();
        case Kind::Bool:
            return v.isBool();
        case Kind::Text:
            return v.isString();
    }
    return false;
}

void expectProperties (const juce::ValueTree& node, const std::vector<StoredProperty>& expected)
{
    // A differing count leaves this function at once, so the loop can't read past the end of the
    // node's properties. It leaves only this function: the calling test goes on with its next
    // checks.
    ASSERT_EQ (node.getNumProperties(), (int) expected.size()) << node.getType().toString();

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        // The key is taken by position, which is what makes the order count. The value is then
        // read under the key found there, so with two properties swapped, each row reports the
        // wrong key and judges the value that really stands in that place.
        const auto key = node.getPropertyName (i);
        SCOPED_TRACE (juce::String (e.key).toStdString());
        EXPECT_EQ (key.toString(), juce::String (e.key)) << "property " << i << " out of order";
        const auto& actual = node[key];
        EXPECT_TRUE (hasKind (actual, e.kind)) << "stored with the wrong kind: " << actual.toString();

        if (!e.value.isVoid())
        {
            // A plain comparison of vars converts between number types and would let 1 equal 1.0.
            EXPECT_TRUE (actual.equalsWithSameType (e.value)) << actual.toString() << " != " << e.value.toString();
        }
    }
}

// The type of each literal matters: 120 in place of 120.0 would make an int var and fail the
// comparison.
const std::vector<StoredProperty> compositionProperties{
    { "name", Kind::Text, "Untitled Composition" },
    { "tempo", Kind::Double, 120.0 },
    { "sampleRate", Kind::Double, 44100.0 },
    { "outputMode", Kind::Int, 0 },
    { "resetOnPlay", Kind::Bool, true },
};

// Name and colour must stay the first two rows, because the test of an added space overwrites them
// by index. Colours are text of eight hex digits with alpha first, so ff533483 is opaque.
const std::vector<StoredProperty> firstSpaceProperties{
    { "name", Kind::Text, "Space 1" },     { "colour", Kind::Text, "ff533483" },       { "duration", Kind::Double, 30.0 },
    { "backgroundImage", Kind::Text, "" }, { "backgroundOpacity", Kind::Double, 0.5 }, { "backgroundFitMode", Kind::Int, 0 },
};

// A path has ten properties and none of the playback, grain or step keys of a sound object. Its
// gain starts at 0.0 where a sound object's starts at 1.0, and its colour is fixed, so only the
// uuid is left void.
std::vector<StoredProperty> pathProperties (const char* name)
{
    return {
        { "uuid", Kind::Text, {} },           { "name", Kind::Text, name },  { "type", Kind::Int, 3 },
        { "posX", Kind::Double, 0.5 },        { "posY", Kind::Double, 0.5 }, { "posZ", Kind::Double, 0.5 },
        { "colour", Kind::Text, "ff00ced1" }, { "gain", Kind::Double, 0.0 }, { "muted", Kind::Bool, false },
        { "soloed", Kind::Bool, false },
    };
}

// One set serves each type that is not a path; only the name and type rows follow the arguments.
// The step defaults agree with each other: numSteps is 8, stepPattern has eight characters and
// stepPitches eight entries.
std::vector<StoredProperty> soundObjectProperties (const char* name, int type)
{
    return {
        { "uuid", Kind::Text, {} },
        { "name", Kind::Text, name },
        { "type", Kind::Int, type },
        { "posX", Kind::Double, 0.5 },
        { "posY", Kind::Double, 0.5 },
        { "posZ", Kind::Double, 0.5 },
        { "gain", Kind::Double, 1.0 },
        { "muted", Kind::Bool, false },
        { "soloed", Kind::Bool, false },
        { "audioFile", Kind::Text, "" },
        { "loopStart", Kind::Double, 0.0 },
        { "loopEnd", Kind::Double, 1.0 },
        { "playbackRate", Kind::Double, 1.0 },
        { "looping", Kind::Bool, true },
        { "colour", Kind::Text, {} },
        { "grainSize", Kind::Double, 50.0 },
        { "grainDensity", Kind::Int, 8 },
        { "grainPosition", Kind::Double, 0.5 },
        { "grainSpread", Kind::Double, 0.1 },
        { "grainSpeed", Kind::Double, 10.0 },
        { "grainPitch", Kind::Double, 1.0 },
        { "grainEnvelope", Kind::Int, 0 },
        { "numSteps", Kind::Int, 8 },
        { "stepPattern", Kind::Text, "10001000" },
        { "seqLoopMode", Kind::Int, 0 },
        { "seqTempo", Kind::Double, 120.0 },
        { "sampleStart", Kind::Double, 0.0 },
        { "sampleEnd", Kind::Double, 1.0 },
        { "seqAttack", Kind::Double, 0.01 },
        { "seqDecay", Kind::Double, 0.1 },
        { "stepPitches", Kind::Text, "0,0,0,0,0,0,0,0" },
        { "seqOctaveTranspose", Kind::Int, 4 },
        { "spatialPan", Kind::Double, 0.5 },
        { "spatialFilter", Kind::Double, 1.0 },
        { "spatialVolume", Kind::Double, 1.0 },
        { "gravity", Kind::Double, 0.0 },
        { "ambiAzimuth", Kind::Double, 0.5 },
        { "ambiElevation", Kind::Double, 0.5 },
        { "ambiDistance", Kind::Double, 0.5 },
        { "linkedPathUUID", Kind::Text, "" },
        { "pathSpeed", Kind::Double, 1.0 },
        { "pathDirection", Kind::Int, 0 },
        { "pathLooping", Kind::Bool, false },
        { "pathFollowing", Kind::Bool, false },
        { "midiOutCCX", Kind::Int, -1 },
        { "midiOutCCY", Kind::Int, -1 },
        { "midiOutCCZ", Kind::Int, -1 },
        { "midiOutDevice", Kind::Text, "" },
    };
}

// The form juce::Uuid::toString gives: 32 lower-case hex digits without dashes. The length check
// is needed because containsOnly accepts an empty string.
bool isUuidText (const juce::String& text) { return text.length() == 32 && text.containsOnly ("0123456789abcdef"); }
} // namespace

TEST (DefaultNodes, CompositionHoldsOneSpaceWithAnEmptyObjectList)
{
    const auto composition = createDefaultComposition();

    // Node types are compared with literal text, not with TreeKeys, so a changed key text fails
    // here even if the code that uses the key still agrees with itself.
    EXPECT_EQ (composition.getType().toString(), "composition");
    expectProperties (composition, compositionProperties);
    // getChild gives an invalid tree when the index is out of range; asserting the count first
    // stops the test here instead of failing each check below.
    ASSERT_EQ (composition.getNumChildren(), 1);

    const auto spaceList = composition.getChild (0);
    EXPECT_EQ (spaceList.getType().toString(), "kivren");
    EXPECT_EQ (spaceList.getNumProperties(), 0);
    ASSERT_EQ (spaceList.getNumChildren(), 1);

    const auto space = spaceList.getChild (0);
    EXPECT_EQ (space.getType().toString(), "space");
    expectProperties (space, firstSpaceProperties);
    ASSERT_EQ (space.getNumChildren(), 1);
    EXPECT_EQ (space.getChild (0).getType().toString(), "objects");
    EXPECT_EQ (space.getChild (0).getNumProperties(), 0);
    EXPECT_EQ (space.getChild (0).getNumChildren(), 0);
}

TEST (DefaultNodes, AddedSpaceTakesTheGivenNameAndColour)
{
    // The number in the name is one more than the argument, in line with the first space being
    // "Space 1".
    const auto name = DefaultNodes::nameForNewSpace (2);
    EXPECT_EQ (name, "Space 3");

    // Starts from a copy of the first space's table, so an added space must share all its other
    // defaults. The colour 0xff102030 is expected as the text "ff102030".
    auto expected = firstSpaceProperties;
    expected[0].value = "Space 3";
    expected[1].value = "ff102030";
    expectProperties (createDefaultSpace (name, juce::Colour (0xff102030)), expected);
}

TEST (DefaultNodes, EveryObjectTypeGetsItsPropertiesInStoredOrderAndKind)
{
    struct Case
    {
        const char* name;
        int type;
        bool isPath;
    };

    // Types outside 0 to 3 still get the sound object's full set.
    const Case cases[] = {
        { "Wave Looper", 0, false }, { "Step Seq", 1, false }, { "Grain Cloud", 2, false },
        { "Path", 3, true },         { "Odd", 7, false },      { "Negative", -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto object = createDefaultSpaceObject (c.name, c.type);
        EXPECT_EQ (object.getType().toString(), "spaceObject");
        // The type number is expected back as given: 7 and -1 are neither clamped nor replaced by
        // a known type.
        expectProperties (object, c.isPath ? pathProperties (c.name) : soundObjectProperties (c.name, c.type));

        if (c.isPath)
        {
            // A new path has no children at all, neither axis bindings nor points.
            EXPECT_EQ (object.getNumChildren(), 0);
            continue;
        }

        // Two groups of three, each on axes 0, 1 and 2. The place in this table is the child's
        // place in the object, so the order is checked too. Each bindParam is also a property key
        // in the sound object's table.
        const std::pair<const char*, int> bindings[] = {
            { "spatialPan", 0 },  { "spatialFilter", 1 }, { "spatialVolume", 2 },
            { "ambiAzimuth", 0 }, { "ambiElevation", 1 }, { "ambiDistance", 2 },
        };
        ASSERT_EQ (object.getNumChildren(), 6);

        for (int i = 0; i < 6; ++i)
        {
            const auto binding = object.getChild (i);
            EXPECT_EQ (binding.getType().toString(), "axisBinding");
            expectProperties (binding,
                              { { "bindParam", Kind::Text, bindings[i].first }, { "bindAxis", Kind::Int, bindings[i].second } });
        }
    }
}

// Fifty rounds over types 0 and 3 put 100 uuids into one set, so a repeat between a sound object
// and a path is caught as well as one within a type.
TEST (DefaultNodes, EveryObjectGetsAFreshUuid)
{
    std::set<juce::String> seen;

    for (int i = 0; i < 50; ++i)
    {
        for (int type : { 0, 3 })
        {
            const auto uuid = createDefaultSpaceObject ("x", type)[TreeKeys::uuid].toString();
            EXPECT_TRUE (isUuidText (uuid)) << uuid;
            EXPECT_TRUE (seen.insert (uuid).second) << "uuid repeated: " << uuid;
        }
    }
}

TEST (DefaultNodes, SoundObjectColoursAreOpaqueBrightAndVaried)
{
    std::set<juce::String> distinct;
    // A stored colour has 8 bits per channel, so the limits hold to about 1/255.
    const float tolerance = 0.01f;

    for (int i = 0; i < 300; ++i)
    {
        // Type 1 makes a sound object, whose colour varies; a path's colour is fixed.
        const auto text = createDefaultSpaceObject ("x", 1)[TreeKeys::colour].toString();
        ASSERT_EQ (text.length(), 8) << text;
        EXPECT_TRUE (text.startsWith ("ff")) << text;
        EXPECT_EQ (text, text.toLowerCase());

        // Measures the colour after rounding to text. A brightness of 0.8 is a largest channel of
        // 204 out of 255; one step lower, 203, reads as about 0.796 and still passes with the
        // tolerance of 0.01.
        const auto colour = juce::Colour::fromString (text);
        EXPECT_GE (colour.getSaturation(), 0.6f - tolerance) << text;
        EXPECT_LE (colour.getSaturation(), 0.9f + tolerance) << text;
        EXPECT_GE (colour.getBrightness(), 0.8f - tolerance) << text;
        // Needs no tolerance: a channel of 255 reads as exactly 1.0 and can't go higher.
        EXPECT_LE (colour.getBrightness(), 1.0f) << text;
        distinct.insert (text);
    }

    // Random colours may coincide, so up to 49 repeats among the 300 pass.
    EXPECT_GT (distinct.size(), 250u);
}
