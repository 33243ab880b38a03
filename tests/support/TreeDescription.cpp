/*
 * Turns a value tree into text by walking it depth first, appending one line per node to a single
 * shared string. Kinds are written beside values because the number 1 and the text "1" would
 * otherwise look alike.
 */
#include "support/TreeDescription.h"

namespace
{
juce::String kindOf (const juce::var& value)
{
    if (value.isInt())
        return "int";
    if (value.isInt64())
        return "int64";
    if (value.isDouble())
        return "double";
    if (value.isBool())
        return "bool";
    if (value.isString())
        return "string";
    if (value.isVoid())
        return "void";
    if (value.isArray())
        return "array";
    if (value.isObject())
        return "object";
    return "other";
}

void describe (const juce::ValueTree& tree, int depth, juce::String& out)
{
    out << juce::String::repeatedString ("  ", depth) << tree.getType().toString() << " {";

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree[name];
        // Arrays and objects go through JSON so that their contents show, kept on one line.
        out << " " << name.toString() << "="
            << (value.isArray() || value.isObject() ? juce::JSON::toString (value, true) : value.toString()) << ":"
            << kindOf (value);
    }

    // The brace closes before the children, so only the two-space indent per level shows nesting.
    out << " }\n";

    for (const auto& child : tree)
        describe (child, depth + 1, out);
}
} // namespace

juce::String TreeDescription::withKinds (const juce::ValueTree& tree)
{
    juce::String out;
    describe (tree, 0, out);
    return out;
}
