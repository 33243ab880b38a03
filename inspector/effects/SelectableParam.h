#pragma once

#include "model/ExposedParamInfo.h"

#include <juce_core/juce_core.h>

// One row of the parameter selector: a parameter of the instance and its tick.
struct SelectableParam
{
    int paramIndex = 0;
    juce::String name;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    bool selected = false;
};
