#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Converts between a value tree and JSON text. Knows no tree key: any node type
// and property is written and read back as it is.
//
// A node becomes one object: "_type" (the node type), then one member per
// property in the order the node holds them, then "_children" (an array of the
// children in order), which is left out when there are none. Values keep their
// kind: ints are written without a decimal point, doubles always with one (or
// an exponent), bools as true/false, Strings as strings. The text is one line
// of ASCII (other characters are escaped) with no line break at the end.
class ValueTreeJson
{
public:
    static constexpr const char* typeMember = "_type";
    static constexpr const char* childrenMember = "_children";

    // Deepest nesting of JSON objects and arrays that reading accepts. A
    // document needs about twenty; JUCE's parser recurses once per level and
    // a few thousand levels are enough to overflow the stack.
    static constexpr int maxNestingDepth = 256;

    static juce::var toVar (const juce::ValueTree& tree);
    static juce::String toJsonString (const juce::ValueTree& tree);

    // An invalid tree when the value is not an object with a non-empty string
    // "_type". Children that do not convert are skipped; their siblings stay.
    // A number that is not finite (1e999 reads as infinity) is left out, so
    // the property reads as absent.
    static juce::ValueTree fromVar (const juce::var& value);

    // The most members one JSON object may have, and the most different
    // member names and node types a whole text may use. A node of the program
    // holds about a hundred members and the program knows about two hundred
    // names. Adding a member to a node costs a search of the members before
    // it, and each new name a search and an insert among all the names in
    // use, so without these bounds a few megabytes of made-up members take
    // minutes to read.
    static constexpr int maxMembersPerNode = 1024;
    static constexpr int maxDistinctNames = 8192;

    // An invalid tree when the text is empty, nested deeper than
    // maxNestingDepth, wider than the bounds above, not JSON, or not an
    // object that fromVar accepts; whyNot then says which.
    static juce::ValueTree fromJsonString (const juce::String& text);
    static juce::ValueTree fromJsonString (const juce::String& text, juce::String& whyNot);

    // Why the text is beyond the bounds above or maxNestingDepth, or an empty
    // String. One pass, no recursion, reading strings as isNestingWithin does.
    static juce::String findShapeProblem (const juce::String& text);

    // True when no object or array in the text lies deeper than maxDepth. It
    // reads the text the way JUCE's parser does (strings in double or single
    // quotes, backslash escapes), so brackets inside strings do not count.
    static bool isNestingWithin (const juce::String& text, int maxDepth);

    // Writes the tree as JSON text through a checked temporary file that then
    // replaces the target; on failure the previous file is left as it was.
    static bool saveToFile (const juce::ValueTree& tree, const juce::File& file);

    // Reads the file; when it holds a valid tree, copies that tree's properties
    // and children into the given tree (without undo) and returns true.
    // Otherwise the given tree is left alone and the result is false.
    static bool loadIntoTree (juce::ValueTree& tree, const juce::File& file);

    // Larger files are refused before anything is read. Generous enough for
    // documents carrying large plug-in states.
    static constexpr juce::int64 maxFileSize = 128 * 1024 * 1024;

    // The whole text of a file that exists, is not empty and not larger than
    // maxFileSize; an empty String otherwise.
    static juce::String readLimitedFile (const juce::File& file);

private:
    ValueTreeJson() = delete;
};
