/*
 * Passes the effects tab's menus and warnings to JUCE's asynchronous calls, and its dialogs, along
 * with ownership of their content, to ProgramDialog::launch.
 */
#include "inspector/effects/NativeEffectsTabDialogs.h"

#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"

void NativeEffectsTabDialogs::showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult)
{
    // showMenuAsync is not const, so it runs on a local copy and the caller's menu stays as it
    // was.
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (onResult));
}

void NativeEffectsTabDialogs::showDialog (std::unique_ptr<juce::Component> content, const juce::String& title)
{
    ProgramDialog::launch (title, std::move (content), juce::Colour (KivrenLookAndFeel::panelBackground));
}

void NativeEffectsTabDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
