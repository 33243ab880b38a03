#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program-wide look-and-feel: JUCE's own drawing with the program's dark
// colour scheme. Installed as the default at start-up, before any window exists.
class KivrenLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KivrenLookAndFeel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivrenLookAndFeel)
};
