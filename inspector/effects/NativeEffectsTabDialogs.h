#pragma once

#include "inspector/effects/EffectsTabDialogs.h"

// The effects tab's menus and windows as the desktop shows them.
class NativeEffectsTabDialogs final : public EffectsTabDialogs
{
public:
    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) override;
    void showDialog (std::unique_ptr<juce::Component> content, const juce::String& title) override;
    void showWarning (const juce::String& title, const juce::String& message) override;
};
