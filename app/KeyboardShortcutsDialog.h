#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The shortcut reference: a scrollable table of the commands' key presses and
// the canvas's mouse gestures, grouped under their categories. The commands'
// rows are read from the command table (not from the user's key mappings) and
// say "Cmd" on every platform; the gestures' texts are fixed.
class KeyboardShortcutsDialog final : public juce::Component
{
public:
    struct ShortcutRow
    {
        juce::String category, action, keys;
    };

    // Where one piece of the table is drawn.
    struct Placement
    {
        juce::String text;
        juce::Rectangle<int> bounds;
        bool isCategory;
    };

    // The reference as a component of its own, with the longer gesture texts.
    KeyboardShortcutsDialog();
    ~KeyboardShortcutsDialog() override;
    void resized() override;

    // Opens the reference as a modal dialog that deletes itself when closed.
    static void show();
    // The dialog's content: a viewport over the table.
    static std::unique_ptr<juce::Component> createContent();

    // The rows of the reference, in order; the long form spells out the
    // gestures' "(bg)" and "(Iso)".
    static std::vector<ShortcutRow> rows (bool longGestureTexts = false);
    // Every category header, action and key text with its place, in drawing order.
    static std::vector<Placement> layOut (const std::vector<ShortcutRow>& rows);
    // The height the table needs: its last row plus a bottom margin.
    static int contentHeight (const std::vector<ShortcutRow>& rows);
    static void paintTable (juce::Graphics& g, const std::vector<ShortcutRow>& rows);

    static constexpr int width = 400;
    static constexpr int height = 500;
    static constexpr const char* title = "Keyboard Shortcuts";

private:
    static constexpr int margin = 16;
    static constexpr int categoryGap = 10;
    static constexpr int categoryAdvance = 28;
    static constexpr int rowAdvance = 24;
    static constexpr int categoryWidth = 368;
    static constexpr int categoryHeight = 24;
    static constexpr int actionX = 28;
    static constexpr int actionWidth = 200;
    static constexpr int keysX = 228;
    static constexpr int keysWidth = 156;
    static constexpr int rowHeight = 22;
    static constexpr int longFormInnerWidth = 380;

    juce::Viewport viewport;
    std::unique_ptr<juce::Component> inner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardShortcutsDialog)
};
