#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where every part of the program finds the user settings file. The application
// installs its file at start-up; a test installs a file of its own in a
// temporary folder, so that nothing it does reaches the user's real settings.
// Used on the message thread only.
class UserSettings
{
public:
    // The installed settings file, or null when there is none (readers then use
    // their defaults and writers skip the write).
    static juce::PropertiesFile* get() noexcept;

    // How the application's settings file is kept: named after the application
    // with the suffix ".settings", in a folder named after it, XML, per user,
    // saved 3000 ms after a change.
    static juce::PropertiesFile::Options makeOptions (const juce::String& applicationName);

    // Installs a settings file for as long as the scope lives; the one that was
    // installed before comes back when it ends.
    class Scope
    {
    public:
        explicit Scope (juce::PropertiesFile* settings) noexcept;
        ~Scope();

    private:
        juce::PropertiesFile* previous = nullptr;

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    static constexpr const char* fileSuffix = ".settings";
    static constexpr int saveDelayMs = 3000;

private:
    UserSettings() = delete;
};
