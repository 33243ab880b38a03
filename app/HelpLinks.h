#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The addresses behind the Help menu and the About box. They come from the
// user settings file and have no built-in value: with none set (or one that
// is not a plain, safe address) the Help commands do nothing and the About
// box shows no link.
class HelpLinks
{
public:
    // The product web page ("https://..."), or empty.
    static juce::String websiteAddress (const juce::PropertiesFile* settings);
    // "mailto:" and the support address, or empty.
    static juce::String supportMailLink (const juce::PropertiesFile* settings);
    // The maker's rights notice shown in the About box, or empty.
    static juce::String rightsNotice (const juce::PropertiesFile* settings);
    // The address as the About box shows it: without its scheme.
    static juce::String withoutScheme (const juce::String& address);

private:
    HelpLinks() = delete;
};
