#include "support/MainComponentFixture.h"

#include "app/CommandIDs.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

// The main component as command target and menu bar model: typed keys reach
// the commands through its key listener, and the menu bar lists the menus.
#include <optional>

namespace
{
using MainComponentCommandsTest = MainComponentFixture;

bool typeKey (MainComponent& main, int key, int modifiers = juce::ModifierKeys::commandModifier)
{
    return main.getCommandManager().getKeyMappings()->keyPressed (juce::KeyPress (key, juce::ModifierKeys (modifiers), 0), &main);
}

TEST_F (MainComponentCommandsTest, TypedKeysCopyPasteUndoAndToggleTheViews)
{
    auto main = makeMainComponent();
    EXPECT_EQ (main->getMenuBarNames(), juce::StringArray ({ "File", "Edit", "View", "Help" }));
    EXPECT_EQ (main->getCommandManager().getNumCommands(), (int) main->getCommands().getAllCommands().size());

    auto objects = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    objects.appendChild (createDefaultSpaceObject ("Bell", (int) ObjectType::Granular), nullptr);

    constexpr int cmd = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (typeKey (*main, 'a'));
    EXPECT_TRUE (typeKey (*main, 'c'));
    EXPECT_TRUE (typeKey (*main, 'v'));
    ASSERT_EQ (objects.getNumChildren(), 2);
    EXPECT_EQ (objects.getChild (1)[TreeKeys::name].toString(), "Bell copy");
    EXPECT_EQ (main->getSelectionManager().getPrimary(), objects.getChild (1)[TreeKeys::uuid].toString());

    EXPECT_TRUE (typeKey (*main, 'z'));
    EXPECT_EQ (objects.getNumChildren(), 1);
    EXPECT_TRUE (typeKey (*main, 'Z', cmd | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (objects.getNumChildren(), 2);

    // Zoom and Delete act on the canvas: the pasted copy goes as one undo step.
    const auto zoomBefore = main->getCanvas().getCamera().zoom;
    EXPECT_TRUE (typeKey (*main, '='));
    EXPECT_GT (main->getCanvas().getCamera().zoom, zoomBefore);
    EXPECT_TRUE (typeKey (*main, juce::KeyPress::backspaceKey, 0));
    EXPECT_EQ (objects.getNumChildren(), 1);
    EXPECT_TRUE (typeKey (*main, 'z'));
    EXPECT_EQ (objects.getNumChildren(), 2);

    EXPECT_TRUE (typeKey (*main, 'i'));
    EXPECT_FALSE (main->isInspectorVisible());
    EXPECT_FALSE (main->getInspector().isVisible());
    EXPECT_TRUE (typeKey (*main, 'g'));
    EXPECT_FALSE (main->isGridVisible());

    // The View menu's ticks follow both flags.
    auto view = main->getMenuForIndex (2, "View");
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (view); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    EXPECT_TRUE (ticked.isEmpty());

    // Save As on the keyboard asks for a place through the session dialogs.
    EXPECT_TRUE (typeKey (*main, 's', cmd | juce::ModifierKeys::shiftModifier));
    ASSERT_FALSE (dialogs->shown.isEmpty());
    EXPECT_TRUE (dialogs->shown[dialogs->shown.size() - 1].startsWith ("save "));
    const auto folder = temp.getFile().getChildFile ("Keys.kivren");
    dialogs->choose (temp.getFile().getChildFile ("Keys"));
    EXPECT_TRUE (folder.getChildFile ("session.json").existsAsFile());
    EXPECT_FALSE (main->getSessionManager().isDirty());
}

// What an undo or a redo takes away leaves the selection, so the inspector
// counts the objects that are there and a group edit reaches only those.
TEST_F (MainComponentCommandsTest, ObjectsTakenAwayByUndoLeaveTheSelection)
{
    auto main = makeMainComponent();
    auto objects = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (auto* name : { "One", "Two", "Three", "Four" })
        objects.appendChild (createDefaultSpaceObject (name, (int) ObjectType::WaveLooper), nullptr);
    auto& selection = main->getSelectionManager();
    auto& inspector = main->getInspector();
    const auto title = [&] { return inspector.getContent().multiTitle.getText(); };

    EXPECT_TRUE (typeKey (*main, 'a'));
    EXPECT_TRUE (typeKey (*main, 'c'));
    EXPECT_TRUE (typeKey (*main, 'v'));
    EXPECT_TRUE (typeKey (*main, 'a'));
    ASSERT_EQ (objects.getNumChildren(), 8);
    EXPECT_EQ (title(), "(8 selected)");

    EXPECT_TRUE (typeKey (*main, 'z'));
    ASSERT_EQ (objects.getNumChildren(), 4);
    EXPECT_TRUE (runUntil ([&] { return selection.getSelectedUuids().size() == 4; }));
    EXPECT_EQ (title(), "(4 selected)");
    for (const auto& object : objects)
        EXPECT_TRUE (selection.isSelected (object[TreeKeys::uuid].toString()));

    // The copies come back unselected; Gain moved over the group moves the four.
    EXPECT_TRUE (typeKey (*main, 'Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (objects.getNumChildren(), 8);
    deliverPendingMessages();
    EXPECT_EQ (selection.getSelectedUuids().size(), 4u);
    EXPECT_EQ (title(), "(4 selected)");

    auto& gain = inspector.getContent().level().gainSlider;
    std::optional<juce::Slider::ScopedDragNotification> gainDrag;
    gainDrag.emplace (gain);
    gain.setValue (gain.getValue() - 0.5, juce::sendNotificationSync);
    gainDrag.reset();
    for (int i = 0; i < objects.getNumChildren(); ++i)
        EXPECT_EQ ((double) objects.getChild (i)[TreeKeys::gain], i < 4 ? 0.5 : 1.0) << i;
}
} // namespace
