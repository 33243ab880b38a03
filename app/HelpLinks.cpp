/*
 * Reads trimmed settings and returns the web and mail addresses only when LinkOpener accepts them,
 * so an empty string stands for both unset and refused.
 */
#include "app/HelpLinks.h"

#include "app/LinkOpener.h"
#include "model/SettingsKeys.h"

namespace
{
juce::String readSetting (const juce::PropertiesFile* settings, const char* key)
{
    // Null settings, a missing key and a value of nothing but spaces can all be treated alike.
    return settings != nullptr ? settings->getValue (key).trim() : juce::String();
}
} // namespace

juce::String HelpLinks::websiteAddress (const juce::PropertiesFile* settings)
{
    const auto address = readSetting (settings, SettingsKeys::productWebsite);
    return LinkOpener::isSafeWebAddress (address) ? address : juce::String();
}

juce::String HelpLinks::supportMailLink (const juce::PropertiesFile* settings)
{
    const auto address = readSetting (settings, SettingsKeys::supportAddress);
    const auto link = "mailto:" + address;
    // The prefix keeps link from ever being empty, so the address itself is tested as well.
    return address.isNotEmpty() && LinkOpener::isSafeMailLink (link) ? link : juce::String();
}

juce::String HelpLinks::rightsNotice (const juce::PropertiesFile* settings)
{
    return readSetting (settings, SettingsKeys::rightsNotice);
}

juce::String HelpLinks::withoutScheme (const juce::String& address)
{
    // Text without "://" gives an empty string, not the text unchanged.
    return address.fromFirstOccurrenceOf ("://", false, false);
}
