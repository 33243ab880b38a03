#pragma once

#include "inspector/ModulationPresenter.h"

#include <vector>

// Stands in for the desktop's menus and call-out boxes: keeps the last menu
// with its callback, and owns the call-outs shown until they are dismissed.
class ScriptedModulationPresenter final : public ModulationPresenter
{
public:
    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) override
    {
        lastMenu = menu;
        lastTarget = &target;
        pending = std::move (onResult);
        ++menusShown;
    }

    void showCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) override
    {
        lastArea = screenArea;
        callouts.push_back (std::move (content));
    }

    void dismissCallout (juce::Component& content) override
    {
        callouts.erase (std::remove_if (callouts.begin(), callouts.end(), [&] (auto& c) { return c.get() == &content; }),
                        callouts.end());
    }

    // The user picks an item of the last menu (0: dismisses it).
    void choose (int itemId)
    {
        if (auto callback = std::exchange (pending, nullptr))
            callback (itemId);
    }

    template <typename Content>
    Content* lastCallout()
    {
        return callouts.empty() ? nullptr : dynamic_cast<Content*> (callouts.back().get());
    }

    // Every item of a menu, one line each: "text #id", " (ticked)", " (disabled)";
    // "---" for a separator; a submenu as "text >" followed by its items indented.
    static juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add (indent + "---");
            else if (item.subMenu != nullptr)
            {
                lines.add (indent + item.text + " >");
                lines.addArray (describe (*item.subMenu, indent + "  "));
            }
            else
                lines.add (indent + item.text + " #" + juce::String (item.itemID) + (item.isTicked ? " (ticked)" : "")
                           + (item.isEnabled ? "" : " (disabled)"));
        }
        return lines;
    }

    juce::StringArray lastMenuLines() const { return describe (lastMenu); }

    juce::PopupMenu lastMenu;
    juce::Component* lastTarget = nullptr;
    std::function<void (int)> pending;
    int menusShown = 0;
    juce::Rectangle<int> lastArea;
    std::vector<std::unique_ptr<juce::Component>> callouts;
};
