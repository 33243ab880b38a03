#pragma once

#include "model/ExposedParamInfo.h"

#include <juce_core/juce_core.h>

// One row of the parameter selector: a parameter of the instance, as it
// would be exposed, and its tick.
struct SelectableParam : ExposedParamInfo
{
    bool selected = false;
};
