/*
 * Shortens a long name by walking its characters from the start, never asking for its length,
 * which would mean counting them all.
 */
#include "model/ShownName.h"

juce::String ShownName::of (const juce::String& name)
{
    auto end = name.getCharPointer();

    for (int i = 0; i < maxCharacters; ++i, ++end)
        if (end.isEmpty())
            return name;

    if (end.isEmpty())
        return name;

    auto cut = name.getCharPointer();
    for (int i = 0; i < maxCharacters - 1; ++i)
        ++cut;

    return juce::String (name.getCharPointer(), cut) + juce::String::charToString (ellipsis);
}
