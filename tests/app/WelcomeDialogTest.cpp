/*
 * Covers the dialog's text, its once-per-version greeting and its layout. The notes are checked by
 * turning small changelogs into plain text, the greeting by counting calls to an opener while the
 * settings remember the last version, and the layout by reading bounds and pixels from an
 * off-screen picture.
 */
#include "app/WelcomeDialog.h"

#include "model/SettingsKeys.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST (WelcomeDialog, WhatsNewShowsOnlyTheNewestReleaseAsPlainText)
{
    struct Case
    {
        const char* label;
        const char* changelog;
        const char* expected;
    };

    // A group heading is put in capitals and gains a line feed before it: the three after "plain
    // thing" become four. Space at the ends of a line or of the whole text is trimmed, so a
    // heading that comes first has no gap above it.
    const Case cases[] = {
        { "newest section, groups and bullets",
          "# Changelog\n\n## 1.1.0\n\n### Added\n- **Bold** thing\n- plain thing\n\n\n### Fixed\n  - a crash  \n## 1.0.0\n- old "
          "note\n",
          "ADDED\n- Bold thing\n- plain thing\n\n\n\nFIXED\n- a crash" },
        { "a group heading before any release heading is no release", "# Changelog\n### Notes\n- loose\n## 2.0.0\n- first\n",
          "- first" },
        { "no release heading at all", "# Changelog\n### Only groups\n- a note\n", "No changelog available." },
        { "a heading with no line feed: the rest of it is the body", "## 1.0.0", "1.0.0" },
        { "an empty section", "## 1.1.0\n## 1.0.0\n- old\n", "" },
        { "Windows line ends", "## 1.0.0\r\n### Added\r\n- one\r\n", "ADDED\n- one" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WelcomeDialog::buildWhatsNewText (c.changelog), c.expected) << c.label;

    // The compiled-in changelog has a newest release with notes.
    const auto shipped = WelcomeDialog::buildWhatsNewText();
    EXPECT_NE (shipped, "No changelog available.");
    EXPECT_FALSE (shipped.contains ("##"));
    EXPECT_FALSE (shipped.contains ("**"));
}

TEST (WelcomeDialog, GreetsOncePerVersion)
{
    TempFolder folder;
    juce::PropertiesFile settings (folder / "test.settings", juce::PropertiesFile::Options());
    int opened = 0;
    // Takes the place of opening the dialog and only counts.
    const auto open = [&opened] { ++opened; };

    EXPECT_TRUE (WelcomeDialog::showIfNewVersion (&settings, "1.0.0", {}, open)); // first run
    EXPECT_FALSE (WelcomeDialog::showIfNewVersion (&settings, "1.0.0", {}, open));
    EXPECT_EQ (settings.getValue (SettingsKeys::lastSeenVersion), "1.0.0");
    EXPECT_TRUE (WelcomeDialog::showIfNewVersion (&settings, "1.1.0", {}, open));
    // Without settings the version could not be remembered, so nothing opens. The two openings
    // counted are the first run and 1.1.0.
    EXPECT_FALSE (WelcomeDialog::showIfNewVersion (nullptr, "1.2.0", {}, open));
    EXPECT_EQ (opened, 2);
}

TEST (WelcomeDialog, LaysOutTheNotesAndTheButtonAndPaintsItsTitle)
{
    WelcomeDialog box ("1.0.0");
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 420, 480));
    // The editor ends at 218 + 202 = 420, ten pixels above the button, which is centred: 140 on
    // each side of its 140.
    EXPECT_EQ (box.getWhatsNewEditor().getBounds(), juce::Rectangle<int> (20, 218, 380, 202));
    EXPECT_EQ (box.getGetStartedButton().getBounds(), juce::Rectangle<int> (140, 430, 140, 34));
    EXPECT_EQ (box.getWhatsNewEditor().getText(), WelcomeDialog::buildWhatsNewText());
    EXPECT_TRUE (box.getWhatsNewEditor().isReadOnly());

    // Without a logo the title starts at the top: the accent-coloured heading
    // sits at y 80 to 100, the area beside the editor stays the background.
    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    bool accentFound = false;
    // Searches an area instead of one pixel, because the exact shape of the letters depends on the
    // font.
    for (int x = 20; x < 200 && !accentFound; ++x)
        for (int y = 80; y < 100 && !accentFound; ++y)
            accentFound = image.getPixelAt (x, y).getBlue() > 0xc0 && image.getPixelAt (x, y).getRed() < 0x80;
    EXPECT_TRUE (accentFound);
    EXPECT_EQ (image.getPixelAt (5, 300).getARGB(), 0xff2a2a2au);
    // Two pixels inside the editor's lower left corner, where its own background shows.
    EXPECT_EQ (image.getPixelAt (22, 418).getARGB(), 0xff333333u);
}
