/*
 * Holds one global pointer to the current settings file, which get() returns and each Scope
 * replaces, then restores.
 */
#include "model/UserSettings.h"

namespace
{
juce::PropertiesFile* installedSettings = nullptr;
}

juce::PropertiesFile* UserSettings::get() noexcept { return installedSettings; }

juce::PropertiesFile::Options UserSettings::makeOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;
    // Left empty, JUCE names the folder after the application.
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

UserSettings::Scope::Scope (juce::PropertiesFile* settings) noexcept
    : previous (installedSettings)
{
    // Borrowed, not owned: the file must outlive the scope.
    installedSettings = settings;
}

// Nested scopes must end in reverse order, or an outdated pointer comes back.
UserSettings::Scope::~Scope() { installedSettings = previous; }
