#include "inspector/NativeModulationPresenter.h"

void NativeModulationPresenter::showMenu (const juce::PopupMenu& menu, juce::Component& target,
                                          std::function<void (int)> onResult)
{
    auto shown = menu;
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (onResult));
}

void NativeModulationPresenter::showCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea)
{
    juce::CallOutBox::launchAsynchronously (std::move (content), screenArea, nullptr);
}

void NativeModulationPresenter::dismissCallout (juce::Component& content)
{
    // Leaving the modal state hands the box to the modal manager, which
    // deletes it with its content on its next turn.
    if (auto* box = content.findParentComponentOfClass<juce::CallOutBox>())
    {
        box->exitModalState (0);
        box->setVisible (false);
    }
}
