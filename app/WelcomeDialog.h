#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The welcome box: the logo, the product name, a one-line description and the
// notes of the newest release from the compiled-in changelog. It greets the
// user once per program version.
// Kept ready to greet each new version; the running program never shows it, so "lastSeenVersion" is never written.
class WelcomeDialog : public juce::Component
{
public:
    // Without a logo the text block moves up to the top.
    explicit WelcomeDialog (const juce::String& version, const juce::Image& logo = {});
    ~WelcomeDialog() override;

    // Opens the box when the settings file has not yet seen this version, and
    // remembers the version first. Without a settings file nothing happens.
    // The box is a modal dialog unless `open` is given. Returns whether it opened.
    static bool showIfNewVersion (juce::PropertiesFile* settings, const juce::String& runningVersion,
                                  const juce::Image& logo = {}, const std::function<void()>& open = {});

    // The notes of the newest release of a changelog, as plain text: group
    // headings in capitals, bold markers removed, bullets kept.
    static juce::String buildWhatsNewText (const juce::String& changelog);
    static juce::String buildWhatsNewText();

    juce::TextEditor& getWhatsNewEditor() noexcept { return whatsNewEditor; }
    juce::TextButton& getGetStartedButton() noexcept { return getStartedButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 420;
    static constexpr int height = 480;

private:
    static constexpr int logoSize = 72;

    void closeDialog();

    juce::String version;
    juce::Image logo;
    juce::TextButton getStartedButton{ "Get Started" };
    juce::TextEditor whatsNewEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeDialog)
};
