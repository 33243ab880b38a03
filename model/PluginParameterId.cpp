/*
 * Parses the index out of a parameter's name; the nine-digit cap keeps it (at most 999999999)
 * within an int.
 */
#include "model/PluginParameterId.h"

int PluginParameterId::indexOf (const juce::String& parameterId)
{
    if (!isPluginParameter (parameterId))
        return -1;

    const auto digits = parameterId.substring (prefixLength);
    if (digits.isEmpty() || !digits.containsOnly ("0123456789") || digits.length() > 9)
        return -1;

    return digits.getIntValue();
}
