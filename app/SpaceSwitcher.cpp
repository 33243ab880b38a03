/*
 * Keeps a row of tabs in step with the composition's Spaces and turns clicks, menu choices and
 * typed names into calls on the composition and the list editor. refreshTabs builds the tabs,
 * layoutTabs places them by scroll and strip, and painting, hit testing and the rename editor use
 * the resulting bounds. Edits made here refresh at once, while tree and list notifications only
 * queue an update that handleAsyncUpdate carries out. After a refresh a tab's position equals its
 * Space index, but the tabs may lag behind the list until a queued update has run.
 */
#include "app/SpaceSwitcher.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/engine/AudioEngine.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{

class PopupTabMenuPresenter final : public SpaceSwitcher::TabMenuPresenter
{
public:
    void showTabMenu (juce::Component&, bool deleteEnabled, std::function<void (int)> onChoice) override
    {
        juce::PopupMenu menu;
        menu.addItem (duplicate, "Duplicate");
        menu.addItem (remove, "Delete", deleteEnabled);
        menu.showMenuAsync (juce::PopupMenu::Options(), [onChoice] (int result) { onChoice (result); });
    }
};
} // namespace

// A given presenter stays the caller's and has to outlive the switcher; without one the switcher
// owns a popup presenter. ownPresenter is declared before menuPresenter in the class, and members
// are initialised in that order, so the reference can bind to the object just made.
SpaceSwitcher::SpaceSwitcher (Composition& compositionToUse, AudioEngine& engineToUse, TabMenuPresenter* presenter)
    : composition (compositionToUse)
    , engine (engineToUse)
    , ownPresenter (presenter == nullptr ? std::make_unique<PopupTabMenuPresenter>() : nullptr)
    , menuPresenter (presenter == nullptr ? *ownPresenter : *presenter)
    , root (compositionToUse.getTree())
    , spaces (compositionToUse)
{
    // Tabs follow the Space list as the editor sees it change; names are watched below.
    spaces.onSpaceListChanged = [this] { triggerAsyncUpdate(); };

    for (auto* button : { &addButton, &leftButton, &rightButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (KivrenLookAndFeel::secondaryText));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (KivrenLookAndFeel::text));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    crossfadeLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (crossfadeLabel);

    crossfadeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    crossfadeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    crossfadeSlider.setRange (0.0, AudioEngine::maximumCrossfadeSeconds, 0.1);
    crossfadeSlider.setTextValueSuffix ("s");
    // The slider shows the time the engine actually uses, so the first drag
    // starts from what the user hears.
    crossfadeSlider.setValue (engine.getCrossfadeTime(), juce::dontSendNotification);
    // Set after the range and the starting value, so that neither is written to the engine; the
    // slider's step of 0.1 could otherwise round the engine's time before the user touches it.
    crossfadeSlider.onValueChange = [this] { engine.setCrossfadeTime ((float) crossfadeSlider.getValue()); };
    addAndMakeVisible (crossfadeSlider);

    // A ValueTree listener belongs to the very tree object it was added to, so root is kept as a
    // member for as long as the switcher listens.
    root.addListener (this);
    composition.addListener (this);
    refreshTabs();
}

SpaceSwitcher::~SpaceSwitcher()
{
    // Whatever can queue an update is disconnected first and the pending one cancelled after that;
    // the other way round, a late notification could queue a new one.
    root.removeListener (this);
    composition.removeListener (this);
    spaces.onSpaceListChanged = nullptr;
    cancelPendingUpdate();

    // An open editor going away must not call back into a switcher that is being destroyed.
    for (auto* editor : { renameEditor.get(), retiredEditor.get() })
        if (editor != nullptr)
            editor->onFocusLost = editor->onReturnKey = editor->onEscapeKey = nullptr;

    renameEditor.reset();
    retiredEditor.reset();
}

//==============================================================================
void SpaceSwitcher::refreshTabs()
{
    tabs.clear();
    const juce::Font font (tabFontHeight);

    for (int i = 0; i < composition.getSpaceCount(); ++i)
    {
        SpaceTab tab;
        tab.name = ShownName::of (composition.getSpace (i)[TreeKeys::name].toString());
        tab.spaceIndex = i;
        // Text width plus 24 pixels of room, held between 60 and 140: a 50.3 pixel name gives 51 +
        // 24 = 75, a 20 pixel one gets 60, and a 150 pixel one gets 140 and is drawn with an
        // ellipsis.
        tab.width = juce::jlimit (minimumTabWidth, maximumTabWidth, (int) std::ceil (font.getStringWidthFloat (tab.name)) + 24);
        tabs.push_back (tab);
    }

    layoutTabs();
    repaint();
}

void SpaceSwitcher::setRightReserve (int pixels)
{
    if (pixels == rightReserve)
        return;

    rightReserve = pixels;
    // The component's own size has not changed, so JUCE would not call resized by itself.
    resized();
    repaint();
}

void SpaceSwitcher::resized()
{
    const auto w = getWidth();
    const auto h = getHeight() - 4;
    // With the inspector hidden the requested reserve is 0; "+" and the slider
    // keep a place of their own all the same, inside the switcher.
    const auto reserve = juce::jlimit (0, juce::jmax (0, w), juce::jmax (rightReserve, minimumReserve));
    // The x where the reserve begins. At a width of 1000 and a reserve of 280 it is 720: the strip
    // spans 24 to 696 between the scroll buttons, "+" starts at 720, the label at 754, and the
    // slider at 799 with 197 pixels, ending 4 short of the edge. A requested reserve of 0 counts
    // as 200 and moves it to 800.
    const auto a = w - reserve;

    leftButton.setBounds (0, 2, buttonWidth, h);
    rightButton.setBounds (a - buttonWidth, 2, buttonWidth, h);
    addButton.setBounds (a, 2, addButtonWidth, h);
    crossfadeLabel.setBounds (a + 34, 2, labelWidth, h);
    crossfadeSlider.setBounds (a + 79, 2, juce::jmax (0, w - a - 83), h);
    strip = { 24, 2, juce::jmax (0, a - 48), juce::jmax (0, h) };

    layoutTabs();
}

void SpaceSwitcher::layoutTabs()
{
    totalWidth = 0;

    for (const auto& tab : tabs)
        totalWidth += tab.width + tabGap;

    // The loop adds a gap after the last tab too; it comes off here. Widths 60, 80 and 100 give
    // 246 - 2 = 244, so a strip of 200 can scroll by up to 44.
    totalWidth = tabs.empty() ? 0 : totalWidth - tabGap;
    limitScroll();

    leftButton.setEnabled (scroll > 0);
    rightButton.setEnabled (totalWidth - scroll > strip.getWidth());

    auto x = strip.getX() - scroll;

    for (auto& tab : tabs)
    {
        tab.bounds = { x, strip.getY(), tab.width, strip.getHeight() };
        x += tab.width + tabGap;
    }

    if (renameEditor != nullptr && renamingIndex >= 0 && renamingIndex < (int) tabs.size())
        renameEditor->setBounds (tabs[(size_t) renamingIndex].bounds.getIntersection (strip));
}

void SpaceSwitcher::limitScroll() { scroll = juce::jlimit (0, juce::jmax (totalWidth - strip.getWidth(), 0), scroll); }

int SpaceSwitcher::tabStart (int tabPosition) const
{
    int start = 0;

    for (int k = 0; k < tabPosition; ++k)
        start += tabs[(size_t) k].width + tabGap;

    return start;
}

//==============================================================================
void SpaceSwitcher::scrollLeft()
{
    if (scroll <= 0)
        return;

    // Searching from the right finds the nearest tab that starts before the visible part and lines
    // it up with the left edge: at scroll 100 with starts 0, 62 and 144, the result is 62.
    for (int k = (int) tabs.size() - 1; k >= 0; --k)
    {
        if (tabStart (k) < scroll)
        {
            scroll = tabStart (k);
            break;
        }
    }

    layoutTabs();
    repaint();
}

void SpaceSwitcher::scrollRight()
{
    for (int k = 0; k < (int) tabs.size(); ++k)
    {
        const auto end = tabStart (k) + tabs[(size_t) k].width;

        // The first tab cut off at the right is moved to end at the strip's edge: with ends 60,
        // 142 and 244 and a strip of 200, scroll goes from 0 to 44. If none is cut off, nothing
        // moves.
        if (end > scroll + strip.getWidth())
        {
            scroll = end - strip.getWidth();
            layoutTabs();
            repaint();
            return;
        }
    }
}

void SpaceSwitcher::scrollToTab (int tabPosition)
{
    if (tabPosition < 0 || tabPosition >= (int) tabs.size())
        return;

    const auto start = tabStart (tabPosition);
    const auto end = start + tabs[(size_t) tabPosition].width;

    if (start < scroll)
        scroll = start;
    else if (end > scroll + strip.getWidth())
        scroll = end - strip.getWidth();

    layoutTabs();
    repaint();
}

int SpaceSwitcher::tabIndexAt (juce::Point<int> point) const
{
    if (!strip.contains (point))
        return -1;

    for (const auto& tab : tabs)
    {
        const auto visible = tab.bounds.getIntersection (strip);

        if (!visible.isEmpty() && visible.contains (point))
            return tab.spaceIndex;
    }

    return -1;
}

//==============================================================================
void SpaceSwitcher::addSpace()
{
    const auto added = spaces.addSpace();
    // The tabs have to be rebuilt now, not by the queued update, or scrollToTab would find no tab
    // at the new index and return.
    refreshTabs();
    scrollToTab (added);
}

void SpaceSwitcher::selectSpace (int spaceIndex)
{
    composition.setCurrentSpaceIndex (spaceIndex);
    repaint();
}

void SpaceSwitcher::duplicateSpace (int spaceIndex)
{
    if (spaces.duplicateSpace (spaceIndex))
        refreshTabs();
}

void SpaceSwitcher::deleteSpace (int spaceIndex)
{
    if (!spaces.canDeleteSpace (spaceIndex))
        return;

    // Indices shift with the removal: an open rename would land on another Space.
    cancelRename();
    spaces.deleteSpace (spaceIndex);
    refreshTabs();
}

void SpaceSwitcher::showTabMenu (int spaceIndex)
{
    const auto space = composition.getSpace (spaceIndex);

    if (!space.isValid())
        return;

    // The choice comes later; by then the list may have changed, so the Space
    // itself is remembered and found again.
    menuPresenter.showTabMenu (*this, composition.getSpaceCount() > 1,
                               [safe = juce::Component::SafePointer<SpaceSwitcher> (this), space] (int choice)
                               {
                                   if (safe == nullptr)
                                       return;

                                   // With the menu open on index 2 and Space 0 removed meanwhile,
                                   // the same node is found at index 1; a node no longer in the
                                   // list gives -1.
                                   const auto index = safe->composition.getSpaceList().indexOf (space);

                                   if (index < 0)
                                       return;

                                   // A dismissed menu matches neither branch. deleteSpace asks
                                   // canDeleteSpace again, since the list may have shrunk after
                                   // the menu was built.
                                   if (choice == TabMenuPresenter::duplicate)
                                       safe->duplicateSpace (index);
                                   else if (choice == TabMenuPresenter::remove)
                                       safe->deleteSpace (index);
                               });
}

//==============================================================================
void SpaceSwitcher::beginRename (int spaceIndex)
{
    // The tab list is checked as well as the composition, because it can be shorter until a queued
    // update has run.
    if (spaceIndex < 0 || spaceIndex >= composition.getSpaceCount() || spaceIndex >= (int) tabs.size())
        return;

    scrollToTab (spaceIndex);
    retireRenameEditor();
    renamingIndex = spaceIndex;

    renameEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *renameEditor;
    editor.setJustification (juce::Justification::centred);
    editor.setInputRestrictions (ShownName::maxCharacters);
    editor.setText (ShownName::of (composition.getSpace (spaceIndex)[TreeKeys::name].toString()), false);
    editor.selectAll();
    // Closing after Return can also cost the editor its focus; commitRename then finds
    // renamingIndex at -1 and returns, so the name is set once.
    editor.onReturnKey = [this] { commitRename(); };
    editor.onFocusLost = [this] { commitRename(); };
    editor.onEscapeKey = [this] { cancelRename(); };
    editor.setBounds (tabs[(size_t) spaceIndex].bounds.getIntersection (strip));
    addAndMakeVisible (editor);

    if (isShowing())
        editor.grabKeyboardFocus();
}

void SpaceSwitcher::commitRename()
{
    if (renamingIndex < 0 || renameEditor == nullptr)
        return;

    const auto index = renamingIndex;
    const auto edited = renameEditor->getText();
    endRename (false);

    // A name too long to show whole was shown cut: unless the user changed
    // that text, the stored name stays.
    const auto stored = composition.getSpace (index)[TreeKeys::name].toString();
    if (ShownName::of (stored) == stored || !ShownName::isUnchanged (edited, stored))
        spaces.renameSpace (index, edited.trim());

    refreshTabs();
}

void SpaceSwitcher::cancelRename()
{
    if (renamingIndex < 0)
        return;

    endRename (false);
    refreshTabs();
}

void SpaceSwitcher::endRename (bool)
{
    // Cleared before the editor leaves the screen, so a focus loss caused by that does not commit
    // the name a second time, or at all after a cancel.
    renamingIndex = -1;
    retireRenameEditor();
}

void SpaceSwitcher::retireRenameEditor()
{
    if (renameEditor == nullptr)
        return;

    // This may run inside one of the editor's own callbacks: take it off
    // screen now and delete it once the callback has returned.
    removeChildComponent (renameEditor.get());
    retiredEditor = std::move (renameEditor);
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<SpaceSwitcher> (this)]
        {
            // A rename begun in the meantime leaves the old editor in place; a later retirement
            // replaces it, or the destructor deletes it.
            if (safe != nullptr && safe->renameEditor == nullptr)
                safe->retiredEditor.reset();
        });
}

//==============================================================================
void SpaceSwitcher::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
        addSpace();
    else if (button == &leftButton)
        scrollLeft();
    else if (button == &rightButton)
        scrollRight();
}

void SpaceSwitcher::mouseMove (const juce::MouseEvent& e)
{
    const auto index = tabIndexAt (e.getPosition());

    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void SpaceSwitcher::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex >= 0)
    {
        hoverIndex = -1;
        repaint();
    }
}

void SpaceSwitcher::mouseDown (const juce::MouseEvent& e)
{
    const auto index = tabIndexAt (e.getPosition());

    if (index < 0)
        return;

    if (e.mods.isPopupMenu())
        showTabMenu (index);
    else
        selectSpace (index);
}

void SpaceSwitcher::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = tabIndexAt (e.getPosition());

    if (index >= 0)
        beginRename (index);
}

void SpaceSwitcher::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (KivrenLookAndFeel::windowBackground));
    g.setColour (juce::Colour (KivrenLookAndFeel::outline));
    g.drawHorizontalLine (0, 0.0f, (float) getWidth());

    if (strip.getWidth() <= 0 || strip.getHeight() <= 0)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (strip);
    g.setFont (juce::Font (tabFontHeight));
    const auto current = composition.getCurrentSpaceIndex();

    for (const auto& tab : tabs)
    {
        if (tab.bounds.getRight() <= strip.getX() || tab.bounds.getX() >= strip.getRight())
            continue;

        if (tab.spaceIndex == current)
            g.setColour (juce::Colour (KivrenLookAndFeel::text));
        else if (tab.spaceIndex == hoverIndex)
            g.setColour (juce::Colour (KivrenLookAndFeel::text).withAlpha (0.7f));
        else
            g.setColour (juce::Colour (KivrenLookAndFeel::secondaryText));

        g.drawText (tab.name, tab.bounds.reduced (tabTextInset, 0), juce::Justification::centred, true);

        if (tab.spaceIndex == current)
        {
            g.setColour (juce::Colour (KivrenLookAndFeel::blueAccent));
            g.fillRect (tab.bounds.withTop (tab.bounds.getBottom() - currentBarHeight));
        }
    }
}

//==============================================================================
void SpaceSwitcher::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& key)
{
    // Undo and redo of a rename arrive here as well. Several changes before the message loop runs
    // lead to a single rebuild.
    if (key == TreeKeys::name && node.hasType (TreeKeys::space))
        triggerAsyncUpdate();
}

void SpaceSwitcher::activeSpaceChanged (Composition&, int) { repaint(); }

void SpaceSwitcher::handleAsyncUpdate()
{
    // With a rename open at index 2 and only two Spaces left, 2 >= 2 drops it, as its tab is about
    // to vanish. The idle value -1 does not pass the test.
    if (renamingIndex >= composition.getSpaceCount())
        cancelRename();

    spaces.followCurrentSpace();
    refreshTabs();
}
