#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small Play, Stop or Loop button of the PATH section, drawn as a word.
// Stands in for the shared transport icon widget until that one is in.
class IconButtonStandIn : public juce::TextButton
{
public:
    enum Kind
    {
        play = 0,
        stop = 1,
        loop = 2
    };

    explicit IconButtonStandIn (int iconKind)
        : juce::TextButton (iconKind == play   ? ">"
                            : iconKind == stop ? "[]"
                                               : "O")
        , kind (iconKind)
    {
    }

    int kind;
};
