#pragma once

#include "inspector/effects/EffectsTabDialogs.h"

#include <memory>
#include <vector>

// Stands in for the effects tab's menus, dialog windows and warnings: keeps
// what the tab asked to show so a test can look at it and answer it.
class ScriptedEffectsDialogs final : public EffectsTabDialogs
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        std::function<void (int)> onResult;
    };

    struct Dialog
    {
        juce::String title;
        std::unique_ptr<juce::Component> content;
    };

    void showMenu (const juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult) override
    {
        menus.push_back ({ menu, &target, std::move (onResult) });
    }

    void showDialog (std::unique_ptr<juce::Component> content, const juce::String& title) override
    {
        dialogs.push_back ({ title, std::move (content) });
    }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        warnings.push_back ({ title, message });
    }

    // The texts of a menu's items (submenus as their name), in order, "-" for a separator.
    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSeparator ? juce::String ("-") : item.text + (item.isTicked ? " *" : ""));
        }
        return texts;
    }

    // The last dialog's content as the type the test expects (null otherwise).
    template <typename Content>
    Content* lastDialog() const
    {
        return dialogs.empty() ? nullptr : dynamic_cast<Content*> (dialogs.back().content.get());
    }

    std::vector<Menu> menus;
    std::vector<Dialog> dialogs;
    std::vector<std::pair<juce::String, juce::String>> warnings;
};
