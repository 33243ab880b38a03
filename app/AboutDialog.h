#pragma once

#include "app/LinkOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The About box: logo, product name, version, a one-line description, the
// maker's rights notice and a link to the product's web page. The link is
// hidden, and the notice left out, when no value is set for them.
class AboutDialog final : public juce::Component
{
public:
    AboutDialog (const juce::String& websiteAddress, const juce::String& rightsNotice);
    ~AboutDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Opens the box as a modal dialog that deletes itself when closed. The
    // addresses come from the settings file (which may be null).
    static void show (const juce::PropertiesFile* settings);

    // Where the text block starts: below the logo, or at the top without one.
    int getTextTop() const { return logo.isValid() ? textTopWithLogo : textTopWithoutLogo; }
    juce::HyperlinkButton& getLink() { return link; }
    // For a test of the box without a logo.
    void dropLogo() { logo = {}; }

    static constexpr int width = 320;
    static constexpr int height = 340;
    static constexpr int logoSize = 96;
    static constexpr int logoTop = 30;
    static constexpr int textTopWithLogo = 142;
    static constexpr int textTopWithoutLogo = 30;
    static constexpr const char* versionPrefix = "Version ";
    static constexpr const char* tagline = "A spatial environment for audio exploration";

private:
    static constexpr int linkWidth = 200;
    static constexpr int linkHeight = 24;
    static constexpr int linkBottomGap = 50;

    // The button holds no URL of its own (JUCE would open it through a shell);
    // a click opens the address through the safe opener.
    juce::HyperlinkButton link;
    juce::String address;
    LinkOpener opener;
    juce::Image logo;
    juce::String notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
