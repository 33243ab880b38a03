#pragma once

#include <juce_core/juce_core.h>

// Opens web links, mail links and folders in the desktop's own programs.
//
// JUCE's own helpers hand the text to "/bin/sh -c" inside quotes that are not
// escaped, so an address or a folder name holding quotes, "$( )" or backticks
// would run commands. This starts the opener program directly with an argument
// list instead, accepts only "https://" and "mailto:" addresses made of a
// strict set of characters, and reveals only folders that exist.
class LinkOpener
{
public:
    // The opener program is found on the search path unless given with a full path.
    explicit LinkOpener (juce::String openerProgram = defaultOpener);
    ~LinkOpener();

    // False, with nothing started, when the address is refused or the opener did not start.
    bool openLink (const juce::String& address);
    // False, with nothing started, unless the folder exists.
    bool revealFolder (const juce::File& folder);

    // An "https://" address with a host and only plain address characters.
    static bool isSafeWebAddress (const juce::String& address);
    // "mailto:" followed by one plain mail address.
    static bool isSafeMailLink (const juce::String& address);

    static constexpr const char* defaultOpener = "xdg-open";
    static constexpr int maximumAddressLength = 2000;

private:
    bool start (const juce::String& argument);

    juce::String opener;
    // Openers still running; finished ones are collected at the next start so
    // none is left behind as a zombie.
    juce::OwnedArray<juce::ChildProcess> started;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkOpener)
};
