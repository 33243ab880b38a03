#include "app/AboutDialog.h"
#include "app/CommandTable.h"
#include "app/KeyboardShortcutsDialog.h"

#include <gtest/gtest.h>

// The About box and the shortcut reference as drawn: where the texts start,
// whether the link shows, and the table's categories, rows and height.
namespace
{
// Rows of the image that hold a pixel close to the colour.
std::vector<int> rowsWithColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    std::vector<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                    + std::abs (p.getBlue() - colour.getBlue())
                < 30)
            {
                rows.push_back (y);
                break;
            }
        }
    return rows;
}

TEST (AboutDialog, TextStartsBelowTheLogoOrAtTheTopWithoutOne)
{
    const juce::Colour titleColour{ 0xffeeeeee };

    for (const bool withLogo : { true, false })
    {
        SCOPED_TRACE (withLogo ? "with logo" : "without logo");
        AboutDialog about ("", "");
        if (!withLogo)
            about.dropLogo();
        ASSERT_EQ (about.getWidth(), 320);
        ASSERT_EQ (about.getHeight(), 340);

        const auto top = withLogo ? 142 : 30;
        EXPECT_EQ (about.getTextTop(), top);

        const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
        // The product name, the first light text, lies inside its 34 px line.
        const auto titleRows = rowsWithColour (image, titleColour, { 0, top, 320, 34 });
        EXPECT_FALSE (titleRows.empty());
        // Above it: only the logo (or nothing) - no light text between the top and the logo's bottom edge.
        const auto logoCentre = image.getPixelAt (160, 78);
        if (withLogo)
            EXPECT_NE (logoCentre, juce::Colour (0xff2a2a2a));
        else
            EXPECT_EQ (logoCentre.getARGB(), juce::Colour (0xff2a2a2a).getARGB());
    }
}

TEST (AboutDialog, TheLinkShowsTheAddressWithoutSchemeOnlyWhenOneIsSet)
{
    AboutDialog without ("", "");
    EXPECT_FALSE (without.getLink().isVisible());

    AboutDialog with ("https://oskra.example/about", "(c) The makers");
    EXPECT_TRUE (with.getLink().isVisible());
    EXPECT_EQ (with.getLink().getButtonText(), "oskra.example/about");
    EXPECT_EQ (with.getLink().getBounds(), juce::Rectangle<int> (60, 290, 200, 24));
}

TEST (KeyboardShortcutsDialog, CategoriesFollowEachOtherWithTheirRowsInTableOrder)
{
    const auto rows = KeyboardShortcutsDialog::rows();
    ASSERT_EQ (rows.size(), 21u);

    juce::StringArray headers;
    std::vector<int> headerTops;
    juce::StringArray texts;
    for (const auto& placement : KeyboardShortcutsDialog::layOut (rows))
    {
        if (placement.isCategory)
        {
            headers.add (placement.text);
            headerTops.push_back (placement.bounds.getY());
        }
        texts.add (placement.text);
    }

    EXPECT_EQ (headers, juce::StringArray ({ "File", "Edit", "View", "Canvas" }));
    // 16 at the top; 28 below a header; 24 per row; 10 more before every later header.
    EXPECT_EQ (headerTops, (std::vector<int>{ 16, 150, 332, 490 }));
    EXPECT_EQ (texts.indexOf ("Edit") + 1, texts.indexOf ("Undo"));
    EXPECT_EQ (texts[texts.indexOf ("Save Session As") + 1], "Ctrl+Shift+S");
    EXPECT_EQ (texts[texts.indexOf ("Rubber Band Select") + 1], "Click + Drag (bg)");
    EXPECT_EQ (texts[texts.size() - 1], "Shift+Drag (Iso)");

    // The rule gives 678 for these 21 rows in four categories: the last row
    // ends at 662, and the bottom margin matches the top one.
    EXPECT_EQ (KeyboardShortcutsDialog::contentHeight (rows), 678);
}

// Every command of the File, Edit and View menus that has a key is listed
// under its category, and the key text names the key press the command
// answers to (read back through JUCE's own parser), so the reference cannot
// promise a key the command table does not give.
TEST (KeyboardShortcutsDialog, ListsEveryMenuCommandWithTheKeyItAnswersTo)
{
    const auto rows = KeyboardShortcutsDialog::rows();
    size_t listed = 0;

    for (const auto& command : CommandTable::entries())
    {
        const juce::String category (command.category);
        if (command.keyCode == 0 || !juce::StringArray ({ "File", "Edit", "View" }).contains (category))
            continue;

        SCOPED_TRACE (command.name);
        ++listed;
        const auto action = juce::String (command.name).upToLastOccurrenceOf ("...", false, false);
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.action == action; });
        ASSERT_NE (row, rows.end());
        EXPECT_EQ (row->category, category);
        EXPECT_EQ (juce::KeyPress::createFromDescription (row->keys),
                   juce::KeyPress (command.keyCode, juce::ModifierKeys (command.modifiers), 0))
            << row->keys;
    }

    EXPECT_EQ (listed, 15u);
    // The key texts name the modifier as the keyboard and the menus do: Ctrl.
    const std::vector<std::pair<juce::String, juce::String>> expected{
        { "New Session", "Ctrl+N" },   { "Open Session", "Ctrl+O" },
        { "Save Session", "Ctrl+S" },  { "Save Session As", "Ctrl+Shift+S" },
        { "Undo", "Ctrl+Z" },          { "Redo", "Ctrl+Shift+Z" },
        { "Copy", "Ctrl+C" },          { "Paste", "Ctrl+V" },
        { "Delete", "Backspace" },     { "Select All", "Ctrl+A" },
        { "Zoom In", "Ctrl+=" },       { "Zoom Out", "Ctrl+-" },
        { "Fit to Window", "Ctrl+0" }, { "Toggle Inspector", "Ctrl+I" },
        { "Toggle Grid", "Ctrl+G" },
    };
    ASSERT_GE (rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (rows[i].action, expected[i].first);
        EXPECT_EQ (rows[i].keys, expected[i].second) << rows[i].action;
    }
}

TEST (KeyboardShortcutsDialog, TheDialogContentScrollsTheTableVertically)
{
    const auto content = KeyboardShortcutsDialog::createContent();
    EXPECT_EQ (content->getWidth(), 400);
    EXPECT_EQ (content->getHeight(), 500);

    auto* viewport = dynamic_cast<juce::Viewport*> (content->getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getBounds(), content->getLocalBounds());
    ASSERT_NE (viewport->getViewedComponent(), nullptr);
    EXPECT_EQ (viewport->getViewedComponent()->getHeight(), 678);
    EXPECT_TRUE (viewport->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible());

    // The first header is drawn in the accent colour where the table places it.
    auto* table = viewport->getViewedComponent();
    const auto image = table->createComponentSnapshot ({ 0, 0, 400, 60 }, true, 1.0f);
    EXPECT_FALSE (rowsWithColour (image, juce::Colour (0xff5599dd), { 16, 16, 100, 24 }).empty());
    EXPECT_TRUE (rowsWithColour (image, juce::Colour (0xff5599dd), { 16, 44, 200, 16 }).empty());
}

TEST (KeyboardShortcutsDialog, TheStandaloneFormSpellsOutTheGestures)
{
    KeyboardShortcutsDialog dialog;
    EXPECT_EQ (dialog.getWidth(), 400);
    EXPECT_EQ (dialog.getHeight(), 500);
    const auto longRows = KeyboardShortcutsDialog::rows (true);
    EXPECT_EQ (longRows[17].keys, "Click + Drag (background)");
    EXPECT_EQ (longRows[20].keys, "Shift+Drag (Isometric)");
}
} // namespace
