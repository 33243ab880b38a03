#pragma once

#include <juce_core/juce_core.h>

// Looks at the user settings file before JUCE's reader opens it. That reader
// recurses once per level of XML nesting (a file nested 50,000 deep stops the
// program at every start) and follows a document type wherever it points. The
// program writes only plain, shallow XML: elements, attributes, text. A file
// that is anything else (too deep, too large, with a document type, damaged)
// is renamed aside, not deleted, and the program starts with default
// settings. A settings file that cannot be written (a folder in its place, no
// write access) means nothing would ever be saved. Either way, the user is
// told once, at start-up.
class SettingsFileCheck
{
public:
    struct Outcome
    {
        // Empty when all is well; otherwise what the user is told.
        juce::String message;
        // Where an unreadable file was kept, or an empty File.
        juce::File setAside;
        // False when an unreadable file could not be moved aside: it must
        // not be read, and the settings then live in memory only.
        bool fileIsUsable = true;
    };

    // Checks the file and sets an unreadable one aside.
    static Outcome prepare (const juce::File& settingsFile);

    // True when the text is XML that the program could have written, nested
    // no deeper than maxNestingDepth; otherwise false with a reason. Reads
    // the text without recursing, so any depth is safe to check.
    static bool isPlainShallowXml (const juce::String& text, juce::String& whyNot);

    // The program's own settings nest about five deep (a plug-in list inside
    // a value inside the file).
    static constexpr int maxNestingDepth = 64;
    // Far more than thousands of known plug-ins take.
    static constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

    static constexpr const char* rootTag = "PROPERTIES";
    static constexpr const char* setAsideSuffix = ".unreadable";

    static constexpr const char* unreadableTitle = "Settings Could Not Be Read";
    static constexpr const char* unwritableTitle = "Settings Cannot Be Saved";

private:
    SettingsFileCheck() = delete;
};
