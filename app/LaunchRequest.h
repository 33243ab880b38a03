#pragma once

#include <juce_core/juce_core.h>

// What one launch of the program asks for: its parameters and the folder it
// was started in. A session path among the parameters may be relative to
// that folder, so a later launch hands both to the running instance.
struct LaunchRequest
{
    juce::StringArray parameters;
    juce::File workingFolder;

    // The session named by the first parameter that is not an option (options
    // start with "-"), resolved against the working folder; an empty File
    // when there is none. Whether it can be opened is found out by opening it.
    juce::File sessionFolder() const;

    // The request as the text a later launch sends, and back. A text that is
    // no request gives one without parameters.
    juce::String toMessage() const;
    static LaunchRequest fromMessage (const juce::String& message);
};
