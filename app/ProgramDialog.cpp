/*
 * Builds a modal dialog around the given content and flushes its pending repaints at once instead
 * of waiting for the message loop.
 */
#include "app/ProgramDialog.h"

void ProgramDialog::launch (const juce::String& title, std::unique_ptr<juce::Component> content, juce::Colour background)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = nullptr;

    // As launching it asynchronously does, with the first paint at once.
    auto* window = options.create();
    // This makes the window visible, which paintNow requires, and the last argument deletes the
    // window on dismissal, so no owner is kept here.
    window->enterModalState (true, nullptr, true);
    paintNow (*window);
}

void ProgramDialog::paintNow (juce::Component& shownWindow)
{
    if (auto* peer = shownWindow.getPeer(); peer != nullptr && shownWindow.isVisible())
        peer->performAnyPendingRepaintsNow();
}
