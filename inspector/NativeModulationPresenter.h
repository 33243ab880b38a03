#pragma once

#include "inspector/ModulationPresenter.h"

// Parameter menus as JUCE pop-up menus and call-outs as JUCE call-out boxes on the desktop.
class NativeModulationPresenter final : public ModulationPresenter
{
public:
    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) override;
    void showCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) override;
    void dismissCallout (juce::Component& content) override;
};
