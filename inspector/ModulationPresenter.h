#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// How the inspector shows its parameter menus and its call-outs (the LFO
// editor, the MIDI popover and the colour selector).
// The program uses NativeModulationPresenter; tests replace it to drive the
// menus and call-outs without a human.
class ModulationPresenter
{
public:
    virtual ~ModulationPresenter() = default;

    // Shows the menu asynchronously at the target; onResult gets the chosen item id, 0 when dismissed.
    virtual void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) = 0;

    // Shows content in a call-out box pointing at the screen area, with no
    // parent; the box owns the content and deletes it when dismissed.
    virtual void showCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) = 0;

    // Takes down the call-out box holding content, if it is still up.
    virtual void dismissCallout (juce::Component& content) = 0;
};
