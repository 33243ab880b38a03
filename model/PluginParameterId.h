#pragma once

#include <juce_core/juce_core.h>

// How a hosted plug-in's exposed parameter is named where a built-in effect
// names its parameter by a property: "pluginParam_" followed by the
// parameter's index in the plug-in.
struct PluginParameterId
{
    static constexpr const char* prefix = "pluginParam_";
    static constexpr int prefixLength = 12;

    static bool isPluginParameter (const juce::String& parameterId) { return parameterId.startsWith (prefix); }
    // n for the prefix followed by decimal digits (at most nine), else -1.
    static int indexOf (const juce::String& parameterId);
};
