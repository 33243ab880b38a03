/*
 * Greets the user with the release notes when the program's version changes. showIfNewVersion
 * compares the running version with the stored one, stores the new one, then either calls the
 * given function or hands a new box to ProgramDialog::launch. The constructor fills a read-only
 * editor with the text from buildWhatsNewText, which cuts the first release section out of the
 * changelog. paint draws the logo and headings at fixed offsets, and resized places the editor and
 * button below them, so the two must be changed together.
 */
#include "app/WelcomeDialog.h"

#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"
#include "model/SettingsKeys.h"
#include "resources/Changelog.h"

namespace
{
const juce::String noChangelog{ "No changelog available." };
// The trailing space matters: "### Fixed" does not start with this, because its third character is
// "#".
const juce::String sectionHeading{ "## " };
const juce::String groupHeading{ "### " };
} // namespace

WelcomeDialog::WelcomeDialog (const juce::String& versionToShow, const juce::Image& logoToShow)
    : version (versionToShow)
    , logo (logoToShow)
{
    getStartedButton.setColour (juce::TextButton::buttonColourId, juce::Colour (KivrenLookAndFeel::blueAccent));
    getStartedButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    getStartedButton.onClick = [this] { closeDialog(); };
    addAndMakeVisible (getStartedButton);

    whatsNewEditor.setMultiLine (true, true);
    whatsNewEditor.setReadOnly (true);
    whatsNewEditor.setScrollbarsShown (true);
    whatsNewEditor.setCaretVisible (false);
    whatsNewEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (KivrenLookAndFeel::fieldBackground));
    whatsNewEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // The editor applies its text colour and font to text added afterwards, so both are set before
    // setText.
    whatsNewEditor.setColour (juce::TextEditor::textColourId, juce::Colour (KivrenLookAndFeel::text));
    whatsNewEditor.setFont (juce::Font (13.0f));
    whatsNewEditor.setText (buildWhatsNewText(), false);
    addAndMakeVisible (whatsNewEditor);

    // The change from zero size calls resized(), which places the editor and the button.
    setSize (width, height);
}

WelcomeDialog::~WelcomeDialog() = default;

bool WelcomeDialog::showIfNewVersion (juce::PropertiesFile* settings, const juce::String& runningVersion, const juce::Image& logo,
                                      const std::function<void()>& open)
{
    // A missing entry reads as an empty string, so a first run counts as a new version. The test
    // is for any difference, so going back to an older version opens the box too.
    if (settings == nullptr || settings->getValue (SettingsKeys::lastSeenVersion) == runningVersion)
        return false;

    settings->setValue (SettingsKeys::lastSeenVersion, runningVersion);
    settings->saveIfNeeded();

    if (open)
    {
        open();
        return true;
    }

    ProgramDialog::launch ("Welcome", std::make_unique<WelcomeDialog> (runningVersion, logo),
                           juce::Colour (KivrenLookAndFeel::windowBackground));
    return true;
}

juce::String WelcomeDialog::buildWhatsNewText() { return buildWhatsNewText (juce::String::fromUTF8 (Changelog::text)); }

juce::String WelcomeDialog::buildWhatsNewText (const juce::String& changelog)
{
    // The newest release's heading: "## " at the start of a line only, never
    // the inside of a "### " group heading.
    auto heading = changelog.startsWith (sectionHeading) ? 0 : changelog.indexOf ("\n" + sectionHeading);

    if (heading < 0)
        return noChangelog;

    // indexOf gives the position of the line feed before the heading, so step past it. With
    // "Intro\n## 2", 5 becomes 6; a heading at position 0 needs no step.
    if (changelog[heading] == '\n')
        ++heading;

    const auto lineEnd = changelog.indexOfChar (heading, '\n');
    const auto bodyStart = lineEnd >= 0 ? lineEnd + 1 : heading + sectionHeading.length();
    // The section ends at the next line that starts with "## " (the heading
    // line's own line feed counts, so an empty section stays empty).
    auto bodyEnd = changelog.indexOf (juce::jmax (0, bodyStart - 1), "\n" + sectionHeading);
    // For "## 2\n- a\n## 1", the body starts at 5 and ends at 8, leaving "- a". For "## 2\n## 1",
    // the match at 4 lies before the body start and is raised to 5, leaving nothing. Without
    // another heading, the body runs to the end.
    bodyEnd = bodyEnd < 0 ? changelog.length() : juce::jmax (bodyEnd, bodyStart);

    const auto lines = juce::StringArray::fromTokens (changelog.substring (bodyStart, bodyEnd), "\n", {});
    juce::String result;

    for (const auto& rawLine : lines)
    {
        // Trimming also removes a carriage return and any indentation, so nested bullets end up
        // flush left.
        const auto line = rawLine.trim();

        if (line.isEmpty())
        {
            // Blank lines ahead of the first text are dropped.
            if (result.isNotEmpty())
                result << "\n";
        }
        else if (line.startsWith (groupHeading))
        {
            // This line feed comes on top of a blank line already in the changelog, so such a
            // group is set off by two empty lines.
            if (result.isNotEmpty())
                result << "\n";

            result << line.substring (groupHeading.length()).toUpperCase() << "\n";
        }
        else
        {
            result << line.replace ("**", "") << "\n";
        }
    }

    // Removes the line feed left after the last line. A section without text gives an empty
    // string, not the "no changelog" message.
    return result.trim();
}

void WelcomeDialog::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground));

    auto top = 20;

    if (logo.isValid())
    {
        g.drawImageWithin (logo, (w - logoSize) / 2, 20, logoSize, logoSize, juce::RectanglePlacement::centred);
        // The logo's top edge at 20, its 72 pixels and a gap of 12.
        top = 104;
    }

    g.setColour (juce::Colour (KivrenLookAndFeel::text));
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText ("Welcome to Oskra", 0, top, w, 30, juce::Justification::centred, true);

    g.setColour (juce::Colour (KivrenLookAndFeel::secondaryText));
    g.setFont (juce::Font (12.0f));
    g.drawText ("A spatial environment for audio exploration", 0, top + 32, w, 16, juce::Justification::centred, true);

    g.setColour (juce::Colour (KivrenLookAndFeel::blueAccent));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("What's New in " + version, 20, top + 60, w - 40, 20, juce::Justification::centredLeft, true);
}

void WelcomeDialog::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At the set height of 480, the editor spans 218 to 420 and the button 430 to 464. The 218
    // stays the same without a logo.
    whatsNewEditor.setBounds (20, 218, w - 40, h - 278);
    getStartedButton.setBounds ((w - 140) / 2, h - 50, 140, 34);
}

// Does nothing when no dialog window holds the box. No member may be used after the close call,
// since the box may be deleted by then.
void WelcomeDialog::closeDialog()
{
    // The dialog's own close handler ends its modal state and deletes it with this box.
    if (juce::DocumentWindow* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->closeButtonPressed();
}
