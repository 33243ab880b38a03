#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points JACK clients of this process at a test's own server while it lives.
class ScopedJackServerName
{
public:
    explicit ScopedJackServerName (const juce::String& name)
    {
        if (const char* current = std::getenv (variable))
            previous = current;

        setenv (variable, name.toRawUTF8(), 1);
    }

    ~ScopedJackServerName()
    {
        if (previous.has_value())
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
    }

private:
    static constexpr const char* variable = "JACK_DEFAULT_SERVER";
    std::optional<std::string> previous;
};
