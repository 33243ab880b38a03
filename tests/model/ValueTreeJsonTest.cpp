#include "model/ValueTreeJson.h"
#include "model/DefaultNodes.h"
#include "support/TempFolder.h"
#include "support/TreeDescription.h"

#include <gtest/gtest.h>

// The converter knows no document keys, so these trees are made of arbitrary names.
namespace
{
const juce::Identifier nodeType{ "node" };
const juce::Identifier leafType{ "leaf" };
const juce::Identifier zeta{ "zeta" };
const juce::Identifier alpha{ "alpha" };
const juce::Identifier valueKey{ "v" };

juce::String nested (int depth, const juce::String& open, const juce::String& close)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}
} // namespace

TEST (ValueTreeJson, WritesTypeThenPropertiesInTheirOrderThenChildrenOnOneLine)
{
    juce::ValueTree tree (nodeType);
    tree.setProperty (zeta, 1, nullptr);
    tree.setProperty (alpha, "a", nullptr);
    tree.appendChild (juce::ValueTree (leafType), nullptr);

    EXPECT_EQ (ValueTreeJson::toJsonString (tree),
               R"({"_type": "node", "zeta": 1, "alpha": "a", "_children": [{"_type": "leaf"}]})");
}

TEST (ValueTreeJson, ADefaultCompositionIsExactlyTheDocumentANewSessionStores)
{
    EXPECT_EQ (ValueTreeJson::toJsonString (createDefaultComposition()),
               R"({"_type": "composition", "name": "Untitled Composition", "tempo": 120.0, "sampleRate": 44100.0, )"
               R"("outputMode": 0, "resetOnPlay": true, "_children": [{"_type": "kivren", "_children": [{"_type": "space", )"
               R"("name": "Space 1", "colour": "ff533483", "duration": 30.0, "backgroundImage": "", "backgroundOpacity": 0.5, )"
               R"("backgroundFitMode": 0, "_children": [{"_type": "objects"}]}]}]})");
}

// Readers rely on the kind of a value (a count is an int, a level a double), so
// writing and reading must keep it, including for whole-valued doubles.
TEST (ValueTreeJson, EveryValueKeepsItsKindThroughWritingAndReading)
{
    struct Case
    {
        juce::var value;
        const char* written;
    };

    const Case cases[] = {
        { 8, "8" },
        { 8.0, "8.0" },
        { -1, "-1" },
        { 0.0, "0.0" },
        { (double) 0.4f, "0.4000000059604645" },
        { 1.0e7, "1.0e7" },
        { true, "true" },
        { false, "false" },
        { "8", "\"8\"" },
        { "", "\"\"" },
        { "quote \" backslash \\ tab \t", R"("quote \" backslash \\ tab \t")" },
        { juce::String (juce::CharPointer_UTF8 ("Kl\xc3\xa4ng \xe2\x99\xaa")), R"("Kl\u00e4ng \u266a")" },
        // Beyond the first 65536 characters: a G clef and an emoji, written as escaped halves.
        { juce::String (juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e Intro \xf0\x9f\x8e\xb5")),
          R"("\ud834\udd1e Intro \ud83c\udfb5")" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree (nodeType);
        tree.setProperty (valueKey, c.value, nullptr);

        const auto text = ValueTreeJson::toJsonString (tree);
        EXPECT_EQ (text, juce::String (R"({"_type": "node", "v": )") + c.written + "}");

        const auto readBack = ValueTreeJson::fromJsonString (text);
        EXPECT_EQ (TreeDescription::withKinds (readBack), TreeDescription::withKinds (tree)) << c.written;
    }
}

TEST (ValueTreeJson, ANodeWithoutChildrenReadsTheSameWithOrWithoutAnEmptyChildrenArray)
{
    const auto withEmpty = ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": 1, "_children": []})");
    const auto without = ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": 1})");

    ASSERT_TRUE (withEmpty.isValid());
    EXPECT_EQ (withEmpty.getNumChildren(), 0);
    EXPECT_EQ (ValueTreeJson::toJsonString (withEmpty), ValueTreeJson::toJsonString (without));
    EXPECT_EQ (ValueTreeJson::toJsonString (withEmpty), R"({"_type": "node", "zeta": 1})");
}

TEST (ValueTreeJson, ChildrenThatAreNotNodesAreDroppedAndTheirSiblingsKeepTheirOrder)
{
    const auto tree = ValueTreeJson::fromJsonString (
        R"({"_type": "node", "_children": [{"_type": "leaf", "zeta": "A"}, {"zeta": "no type"}, 5, "text", )"
        R"({"_type": ""}, {"_type": 7}, {"_type": "leaf", "zeta": "B"}]})");

    ASSERT_TRUE (tree.isValid());
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0)[zeta].toString(), "A");
    EXPECT_EQ (tree.getChild (1)[zeta].toString(), "B");
}

TEST (ValueTreeJson, TextThatIsNotANodeReadsAsAnInvalidTree)
{
    const char* cases[] = {
        "",
        "   ",
        "not json",
        "{",
        R"({"_type": "node")",
        "[]",
        R"([{"_type": "node"}])",
        "5",
        R"("node")",
        "null",
        "{}",
        R"({"zeta": 1})",
        R"({"_type": ""})",
        R"({"_type": 5})",
        R"({"_type": null})",
        R"({"_type": ["node"]})",
    };

    for (const auto* text : cases)
        EXPECT_FALSE (ValueTreeJson::fromJsonString (text).isValid()) << text;
}

// JUCE's parser recurses once per level; a hostile file nested deeply enough
// would overflow the stack, so such text is refused before it is parsed.
TEST (ValueTreeJson, DeeplyNestedTextIsRefusedWithoutCrashing)
{
    const int hostileDepth = 100000;

    const juce::String cases[] = {
        nested (hostileDepth, "[", "]"),
        nested (hostileDepth, "{\"a\":", "}"),
        R"({"_type": "node", "zeta": )" + nested (hostileDepth, "[", "]") + "}",
        R"({"_type": "node", "_children": )" + nested (hostileDepth, "[{\"_type\": \"leaf\", \"_children\": ", "}]") + "}",
        // A double quote inside a single-quoted string must not hide the rest.
        R"({"_type": "node", "q": '"', "zeta": )" + nested (hostileDepth, "[", "]") + "}",
        // Nor an escaped quote inside a double-quoted one.
        R"({"_type": "node", "q": "\"", "zeta": )" + nested (hostileDepth, "[", "]") + "}",
    };

    for (const auto& text : cases)
        EXPECT_FALSE (ValueTreeJson::fromJsonString (text).isValid()) << text.substring (0, 60);
}

TEST (ValueTreeJson, NestingUpToTheLimitAndBracketsInsideStringsAreAccepted)
{
    const auto limit = ValueTreeJson::maxNestingDepth;

    // The root object is one level; its value may use the rest.
    const auto atLimit = ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": )" + nested (limit - 1, "[", "]") + "}");
    EXPECT_TRUE (atLimit.isValid());

    const auto overLimit = ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": )" + nested (limit, "[", "]") + "}");
    EXPECT_FALSE (overLimit.isValid());

    const auto brackets = juce::String::repeatedString ("[{", 5000);
    const auto inStrings =
        ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": ")" + brackets + R"(", "alpha": ')" + brackets + R"(\'"'})");
    ASSERT_TRUE (inStrings.isValid());
    EXPECT_EQ (inStrings[zeta].toString(), brackets);
    EXPECT_EQ (inStrings[alpha].toString(), brackets + "'\"");
}

// Each member of a node costs a search of the members before it, and each
// new name one among all names in use: a node of 1.5 million made-up members
// took minutes to read. Nodes as wide as the bound, and any number of nodes
// sharing names, read; one member more, or more names in all than the bound,
// is refused at once, with the reason. Strings that only look like members
// (values, members of a string) count for nothing.
TEST (ValueTreeJson, NodesAndNamesBeyondTheirBoundsAreRefusedWithAReason)
{
    // Built in a stream: a String grown one member at a time is copied whole at each step.
    const auto nodeWith = [] (int members, int firstName = 0)
    {
        juce::MemoryOutputStream text;
        text << R"({"_type": "node")";
        for (int i = 1; i < members; ++i)
            text << ", \"k" << (firstName + i) << "\": " << i;
        text << "}";
        return text.toString();
    };
    const auto withChildren = [] (const juce::StringArray& children)
    { return R"({"_type": "root", "_children": [)" + children.joinIntoString (", ") + "]}"; };

    const auto bound = ValueTreeJson::maxMembersPerNode;
    juce::StringArray sharingNames, manyNames;
    for (int i = 0; i < 20; ++i)
        sharingNames.add (nodeWith (bound));
    for (int i = 0; i < ValueTreeJson::maxDistinctNames / 100 + 1; ++i)
        manyNames.add (nodeWith (101, i * 100));

    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason; // nullptr: reads
    };

    const Case cases[] = {
        { "a node as wide as the bound", nodeWith (bound), nullptr },
        { "a node one member wider", nodeWith (bound + 1), "has a node of more than 1024 members" },
        { "a deep node one member wider", withChildren ({ withChildren ({ nodeWith (bound + 1) }) }),
          "has a node of more than 1024 members" },
        { "a node of 100,000 members", nodeWith (100000), "has a node of more than 1024 members" },
        { "many wide nodes sharing their names", withChildren (sharingNames), nullptr },
        { "more names in all than the bound", withChildren (manyNames), "uses more than 8192 different names" },
        { "members inside a string value", R"({"_type": "node", "text": ")" + nodeWith (5000).replace ("\"", "'") + "\"}",
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String whyNot;
        const auto tree = ValueTreeJson::fromJsonString (c.text, whyNot);

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (tree.isValid()) << whyNot;
            continue;
        }

        EXPECT_FALSE (tree.isValid());
        EXPECT_TRUE (whyNot.contains (c.reason)) << whyNot;
    }

    // The node at the bound keeps every member, in order.
    const auto wide = ValueTreeJson::fromJsonString (nodeWith (bound));
    ASSERT_EQ (wide.getNumProperties(), bound - 1);
    EXPECT_EQ ((int) wide["k1023"], 1023);
}

TEST (ValueTreeJson, NumbersThatAreNotFiniteReadAsAbsent)
{
    const auto tree = ValueTreeJson::fromJsonString (R"({"_type": "node", "zeta": 1e999, "alpha": -1e999, "v": 1.5})");

    ASSERT_TRUE (tree.isValid());
    EXPECT_FALSE (tree.hasProperty (zeta));
    EXPECT_FALSE (tree.hasProperty (alpha));
    EXPECT_EQ (ValueTreeJson::toJsonString (tree), R"({"_type": "node", "v": 1.5})");
}

// Members that no part of the program knows, including null, arrays and
// objects, are kept and written back unchanged.
TEST (ValueTreeJson, UnknownMembersAndNodesAreWrittenBackUnchanged)
{
    const juce::String text = R"({"_type": "node", "nothing": null, "list": [1, 2.5, "x", [true]], "record": {"k": false}, )"
                              R"("_children": [{"_type": "future", "big": 4294967296}]})";

    const auto tree = ValueTreeJson::fromJsonString (text);

    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (ValueTreeJson::toJsonString (tree), text);
}

TEST (ValueTreeJson, SavedFileLoadsIntoATreeAndABrokenFileLeavesTheTreeAlone)
{
    TempFolder temp;
    const auto file = temp / "tree.json";

    juce::ValueTree original (nodeType);
    original.setProperty (zeta, 2.5, nullptr);
    original.appendChild (juce::ValueTree (leafType), nullptr);
    ASSERT_TRUE (ValueTreeJson::saveToFile (original, file));

    juce::ValueTree target (nodeType);
    target.setProperty (alpha, "kept until loaded", nullptr);
    ASSERT_TRUE (ValueTreeJson::loadIntoTree (target, file));
    EXPECT_EQ (TreeDescription::withKinds (target), TreeDescription::withKinds (original));

    const auto before = TreeDescription::withKinds (target);

    for (const char* broken : { "", "{\"_type\": ", "[]" })
    {
        ASSERT_TRUE (file.replaceWithText (broken));
        EXPECT_FALSE (ValueTreeJson::loadIntoTree (target, file)) << broken;
        EXPECT_EQ (TreeDescription::withKinds (target), before);
    }

    EXPECT_FALSE (ValueTreeJson::loadIntoTree (target, temp / "missing.json"));
    EXPECT_FALSE (ValueTreeJson::loadIntoTree (target, temp.getFile()));
    EXPECT_EQ (TreeDescription::withKinds (target), before);
}

// A document read back after a save must equal the one that was saved; the
// text cannot tell a 64-bit whole number that fits 32 bits from an int.
TEST (ValueTreeJson, WholeNumbersThatFitAnIntReadAsInts)
{
    auto* object = new juce::DynamicObject();
    juce::var value (object);
    object->setProperty (ValueTreeJson::typeMember, "node");
    object->setProperty (zeta, (juce::int64) 14);
    object->setProperty (alpha, (juce::int64) 1 << 40);

    const auto tree = ValueTreeJson::fromVar (value);

    EXPECT_TRUE (tree[zeta].isInt());
    EXPECT_TRUE (tree[alpha].isInt64());
    EXPECT_EQ (TreeDescription::withKinds (ValueTreeJson::fromJsonString (ValueTreeJson::toJsonString (tree))),
               TreeDescription::withKinds (tree));
}
