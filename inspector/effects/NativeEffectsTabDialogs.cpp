#include "inspector/effects/NativeEffectsTabDialogs.h"

void NativeEffectsTabDialogs::showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult)
{
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (onResult));
}

void NativeEffectsTabDialogs::showDialog (std::unique_ptr<juce::Component> content, const juce::String& title)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xff2d2d2d);
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;
    options.launchAsync();
}

void NativeEffectsTabDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
