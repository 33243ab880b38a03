#pragma once

#include "app/SpaceListEditor.h"
#include "model/Composition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AudioEngine;

// The strip along the bottom of the main window that lists the Space scenes of
// the composition as tabs. A click makes a Space current, "+" adds one, a right
// click offers "Duplicate" and "Delete", a double click renames in place, "<"
// and ">" scroll the tabs, and the "XFade:" slider sets the engine's crossfade
// time. "+", the label and the slider sit in the right reserve, the part of the
// strip under the inspector's column. SpaceListEditor makes the edits.
//
// The tabs follow the Space list of the document: any change to it (the
// switcher's own edits, undo and redo, a session load) rebuilds them once,
// asynchronously. When an undo or redo moves the current Space to another
// index, or takes it away, the current index follows it (or falls on the
// nearest Space left), so what is shown and heard stays the same Space.
class SpaceSwitcher
    : public juce::Component
    , private juce::Button::Listener
    , private juce::ValueTree::Listener
    , private Composition::Listener
    , private juce::AsyncUpdater
{
public:
    // Shows the menu of a tab; the choice arrives later, once, on the message thread.
    class TabMenuPresenter
    {
    public:
        enum Choice
        {
            dismissed = 0,
            duplicate = 1,
            remove = 2
        };

        virtual ~TabMenuPresenter() = default;
        virtual void showTabMenu (juce::Component& owner, bool deleteEnabled, std::function<void (int choice)> onChoice) = 0;
    };

    // The menu is a juce::PopupMenu unless a presenter is given.
    SpaceSwitcher (Composition& composition, AudioEngine& engine, TabMenuPresenter* menuPresenter = nullptr);
    ~SpaceSwitcher() override;

    struct SpaceTab
    {
        juce::String name;
        int spaceIndex = 0;
        int width = 0;
        juce::Rectangle<int> bounds;
    };

    // Rebuilds the tab list from the composition, lays out and repaints.
    void refreshTabs();
    // The width of the part that holds "+", the label and the slider. A reserve
    // below minimumReserve (the inspector hidden) keeps minimumReserve, so
    // those controls stay on screen.
    void setRightReserve (int pixels);
    int getRightReserve() const noexcept { return rightReserve; }

    // Edits, as the buttons and the tab menu make them.
    void addSpace();
    void selectSpace (int spaceIndex);
    void duplicateSpace (int spaceIndex);
    void deleteSpace (int spaceIndex);
    void beginRename (int spaceIndex);
    void commitRename();
    void cancelRename();
    void showTabMenu (int spaceIndex);
    void scrollLeft();
    void scrollRight();
    void scrollToTab (int tabPosition);

    // The Space whose tab shows at the point, or -1.
    int tabIndexAt (juce::Point<int> point) const;

    const std::vector<SpaceTab>& getTabs() const noexcept { return tabs; }
    juce::Rectangle<int> getStrip() const noexcept { return strip; }
    int getScroll() const noexcept { return scroll; }
    int getRenamingIndex() const noexcept { return renamingIndex; }
    juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getScrollLeftButton() noexcept { return leftButton; }
    juce::TextButton& getScrollRightButton() noexcept { return rightButton; }
    juce::Label& getCrossfadeLabel() noexcept { return crossfadeLabel; }
    juce::Slider& getCrossfadeSlider() noexcept { return crossfadeSlider; }

    static constexpr int defaultRightReserve = 280;
    static constexpr int minimumReserve = 200;
    static constexpr int minimumTabWidth = 60;
    static constexpr int maximumTabWidth = 140;
    static constexpr int tabGap = 2;
    static constexpr float tabFontHeight = 13.0f;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    static constexpr int buttonWidth = 22;
    static constexpr int addButtonWidth = 30;
    static constexpr int labelWidth = 45;
    static constexpr int currentBarHeight = 3;
    static constexpr int tabTextInset = 4;

    void buttonClicked (juce::Button*) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void activeSpaceChanged (Composition&, int) override;
    void handleAsyncUpdate() override;

    void layoutTabs();
    void limitScroll();
    int tabStart (int tabPosition) const;
    void endRename (bool keepText);
    void retireRenameEditor();

    Composition& composition;
    AudioEngine& engine;
    std::unique_ptr<TabMenuPresenter> ownPresenter;
    TabMenuPresenter& menuPresenter;
    juce::ValueTree root;
    SpaceListEditor spaces;

    std::vector<SpaceTab> tabs;
    int scroll = 0;
    int totalWidth = 0;
    int hoverIndex = -1;
    juce::Rectangle<int> strip;
    int rightReserve = defaultRightReserve;

    juce::TextButton leftButton{ "<" }, rightButton{ ">" }, addButton{ "+" };
    juce::Label crossfadeLabel{ {}, "XFade:" };
    juce::Slider crossfadeSlider;

    std::unique_ptr<juce::TextEditor> renameEditor;
    // An editor that closed from inside its own callback waits here until the callback has returned.
    std::unique_ptr<juce::TextEditor> retiredEditor;
    int renamingIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceSwitcher)
};
