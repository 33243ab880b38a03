#pragma once

#include <juce_core/juce_core.h>

// One exposed parameter of a hosted plug-in, as it travels between the
// parameter selector and the effects chain. In the document it is one
// `exposedParam` node under the effect's `exposedParams`.
struct ExposedParamInfo
{
    int paramIndex = 0;
    juce::String name;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
};
