#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// How the effects tab shows its menus, dialog windows and warnings.
// The program uses NativeEffectsTabDialogs; tests replace it to drive the tab
// without a human.
class EffectsTabDialogs
{
public:
    virtual ~EffectsTabDialogs() = default;

    // Shows the menu asynchronously next to target; onResult gets the chosen item id, 0 when dismissed.
    virtual void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) = 0;

    // Launches content as the owned content of a dialog window with this title
    // (dark background, Escape closes, native title bar, not resizable, centred).
    virtual void showDialog (std::unique_ptr<juce::Component> content, const juce::String& title) = 0;

    // An asynchronous message box with the warning icon.
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;
};
