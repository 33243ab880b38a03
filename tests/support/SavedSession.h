#pragma once

#include "model/SessionManager.h"
#include "model/ValueTreeJson.h"

// The document as a session folder holds it on disk.
inline juce::ValueTree savedDocument (const juce::File& folder)
{
    return ValueTreeJson::fromJsonString (folder.getChildFile (SessionManager::sessionFileName).loadFileAsString());
}

// A path inside a session folder, written with '/', as the document stores it
// on this system.
inline juce::String relative (const char* path)
{
    return juce::String (path).replaceCharacter ('/', juce::File::getSeparatorChar());
}
