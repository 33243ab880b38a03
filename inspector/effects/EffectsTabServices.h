#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class AudioEngine;
class Composition;
class EffectsTabDialogs;
class PluginManager;

// What the effects tab needs from the rest of the program, handed over at
// construction. Everything but the composition and the dialogs may be missing
// (tests, a program without plug-in hosting): the parts that need it then do nothing.
struct EffectsTabServices
{
    Composition& composition;
    EffectsTabDialogs& dialogs;
    // Modulation read-outs and the processor behind an effect slot.
    AudioEngine* audioEngine = nullptr;
    // The known plug-ins, the formats that load them, and the scan.
    PluginManager* pluginManager = nullptr;
    // The user settings file the known-plug-in list is stored in.
    std::function<juce::PropertiesFile*()> userSettings;
    // Opens the LFO editor for an `lfo` node, in a callout at the screen area.
    std::function<void (juce::ValueTree lfo, juce::Rectangle<int> screenArea)> openLfoEditor;
};
