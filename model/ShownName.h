#pragma once

#include <juce_core/juce_core.h>

// A name as the interface shows and edits it. A stored name can be any
// length (a session from anywhere may hold one of 50 million characters), and
// every place that shows one lays it out, measures it or copies it into a
// widget: a name past maxCharacters is shown as its start and an ellipsis.
// The stored name stays as it is until the user edits it.
class ShownName
{
public:
    static constexpr int maxCharacters = 256;
    static constexpr juce::juce_wchar ellipsis = 0x2026;

    // The name itself when it has at most maxCharacters; otherwise its first
    // maxCharacters - 1 characters and an ellipsis. The cost is bounded by
    // maxCharacters, whatever the name's length.
    static juce::String of (const juce::String& name);

    // What an edit box that was given of (stored) holds when the user has
    // changed nothing: such text must not replace the stored name.
    static bool isUnchanged (const juce::String& editedText, const juce::String& stored) { return editedText == of (stored); }

private:
    ShownName() = delete;
};
