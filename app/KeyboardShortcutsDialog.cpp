/*
 * Builds the shortcut reference in three steps: rows() collects the text, layOut() gives each
 * piece of it a rectangle, and paintTable() draws those rectangles. contentHeight() walks the same
 * rows with the same advances as layOut(), so a change to the spacing in one must be made in the
 * other, or the end of the table is cut off or followed by a blank stretch. Two components show
 * the table inside a viewport: the dialog's content with the short gesture texts, and
 * KeyboardShortcutsDialog itself with the long ones.
 */
#include "app/KeyboardShortcutsDialog.h"

#include "app/CommandTable.h"
#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"

namespace
{
// The command categories the reference lists, in the command table's order;
// the application's own commands (About, Preferences, Quit) stay in their menus.
const juce::StringArray listedCategories{ "File", "Edit", "View" };

// A command's default key as the reference writes it, with the modifier
// named as on the keyboard.
juce::String keyText (const CommandTable::Entry& command)
{
    juce::String text;

    if ((command.modifiers & juce::ModifierKeys::commandModifier) != 0)
        text << CommandTable::commandKeyName << "+";

    if ((command.modifiers & juce::ModifierKeys::shiftModifier) != 0)
        text << "Shift+";

    // The key code of Backspace is no printable character, so the key is spelled out. Another
    // non-printing key in the command table needs a branch like this one.
    if (command.keyCode == juce::KeyPress::backspaceKey)
        return text + "Backspace";

    // The remaining key codes are taken as characters, so a command on 's' with the command
    // modifier reads "Cmd+S".
    return text + juce::String::charToString ((juce::juce_wchar) command.keyCode).toUpperCase();
}

// Paints the table.
class TableComponent final : public juce::Component
{
public:
    explicit TableComponent (std::vector<KeyboardShortcutsDialog::ShortcutRow> rowsToShow)
        : rows (std::move (rowsToShow))
    {
    }

    void paint (juce::Graphics& g) override { KeyboardShortcutsDialog::paintTable (g, rows); }

private:
    std::vector<KeyboardShortcutsDialog::ShortcutRow> rows;
};

// The dialog's content: a viewport over the table, scrolling vertically only.
class ShortcutsContent final : public juce::Component
{
public:
    ShortcutsContent()
        : inner (KeyboardShortcutsDialog::rows())
    {
        // The same short-form rows that inner was built with, so the height set here fits what it
        // paints.
        const auto rows = KeyboardShortcutsDialog::rows();
        inner.setSize (KeyboardShortcutsDialog::width, KeyboardShortcutsDialog::contentHeight (rows));
        viewport.setViewedComponent (&inner, false);
        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);
        // Comes last because it triggers resized(), which gives the viewport its bounds.
        setSize (KeyboardShortcutsDialog::width, KeyboardShortcutsDialog::height);
    }

    // inner is declared after viewport and so is destroyed first; the viewport lets go of it
    // beforehand. It was passed with false, so the viewport does not delete it.
    ~ShortcutsContent() override { viewport.setViewedComponent (nullptr, false); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground)); }
    void resized() override { viewport.setBounds (getLocalBounds()); }

private:
    juce::Viewport viewport;
    TableComponent inner;
};
} // namespace

std::vector<KeyboardShortcutsDialog::ShortcutRow> KeyboardShortcutsDialog::rows (bool longGestureTexts)
{
    // The commands' rows come from the command table, so a key press shown
    // here is the one the command answers to; the action drops the "..." of
    // the menu name.
    std::vector<ShortcutRow> result;

    for (const auto& command : CommandTable::entries())
    {
        // A key code of 0 means the command has no default key, so there is nothing to list.
        if (command.keyCode == 0 || !listedCategories.contains (command.category))
            continue;

        const juce::String name (command.name);
        result.push_back ({ command.category, name.endsWith ("...") ? name.dropLastCharacters (3) : name, keyText (command) });
    }

    const std::vector<ShortcutRow> gestures{
        { "Canvas", "Drag Object", "Click + Drag" },
        { "Canvas", "Multi-Select", "Shift+Click" },
        { "Canvas", "Rubber Band Select", longGestureTexts ? "Click + Drag (background)" : "Click + Drag (bg)" },
        { "Canvas", "Add Object", "Right-Click" },
        { "Canvas", "Toggle View Mode", "View Toggle Button" },
        { "Canvas", "Constrain Z-Drag", longGestureTexts ? "Shift+Drag (Isometric)" : "Shift+Drag (Iso)" },
    };
    result.insert (result.end(), gestures.begin(), gestures.end());
    return result;
}

// Starts a header wherever the category differs from the row before, so rows of one category must
// be adjacent or its header appears twice. With two rows in the first category, the header is at y
// 16, the rows at 44 and 68, and the next header at 92 + 10 = 102.
std::vector<KeyboardShortcutsDialog::Placement> KeyboardShortcutsDialog::layOut (const std::vector<ShortcutRow>& rows)
{
    std::vector<Placement> placements;
    juce::String previousCategory;
    auto y = margin;

    for (const auto& row : rows)
    {
        if (row.category != previousCategory)
        {
            // A gap separates a category from the rows of the one before.
            const auto headerY = previousCategory.isEmpty() ? y : y + categoryGap;
            placements.push_back ({ row.category, { margin, headerY, categoryWidth, categoryHeight }, true });
            previousCategory = row.category;
            y = headerY + categoryAdvance;
        }

        placements.push_back ({ row.action, { actionX, y, actionWidth, rowHeight }, false });
        placements.push_back ({ row.keys, { keysX, y, keysWidth, rowHeight }, false });
        y += rowAdvance;
    }

    return placements;
}

// Repeats the vertical steps of layOut() without making placements. One category with two rows
// needs 16 + 28 + 2 * 24 + 16 = 108 pixels.
int KeyboardShortcutsDialog::contentHeight (const std::vector<ShortcutRow>& rows)
{
    auto height = margin;
    juce::String previousCategory;

    for (const auto& row : rows)
    {
        if (row.category != previousCategory)
            height += previousCategory.isEmpty() ? categoryAdvance : categoryGap + categoryAdvance;

        previousCategory = row.category;
        height += rowAdvance;
    }

    return height + margin;
}

void KeyboardShortcutsDialog::paintTable (juce::Graphics& g, const std::vector<ShortcutRow>& rows)
{
    g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground));

    for (const auto& placement : layOut (rows))
    {
        if (placement.isCategory)
        {
            g.setColour (juce::Colour (KivrenLookAndFeel::blueAccent));
            g.setFont (juce::Font (15.0f, juce::Font::bold));
            g.drawText (placement.text, placement.bounds, juce::Justification::centredLeft, true);
            continue;
        }

        // A placement does not say which column it belongs to; its x position tells. This works
        // while keysX differs from actionX.
        const auto isKeys = placement.bounds.getX() == keysX;
        g.setColour (juce::Colour (isKeys ? KivrenLookAndFeel::secondaryText : KivrenLookAndFeel::text));
        g.setFont (juce::Font (13.0f));
        g.drawText (placement.text, placement.bounds,
                    isKeys ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
    }
}

KeyboardShortcutsDialog::KeyboardShortcutsDialog()
    : inner (std::make_unique<TableComponent> (rows (true)))
{
    // Measured from the long-form rows, the same ones the table was created with.
    inner->setSize (longFormInnerWidth, contentHeight (rows (true)));
    viewport.setViewedComponent (inner.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    setSize (width, height);
}

KeyboardShortcutsDialog::~KeyboardShortcutsDialog() { viewport.setViewedComponent (nullptr, false); }

void KeyboardShortcutsDialog::resized() { viewport.setBounds (getLocalBounds()); }

std::unique_ptr<juce::Component> KeyboardShortcutsDialog::createContent() { return std::make_unique<ShortcutsContent>(); }

void KeyboardShortcutsDialog::show()
{
    ProgramDialog::launch (title, createContent(), juce::Colour (KivrenLookAndFeel::windowBackground));
}
