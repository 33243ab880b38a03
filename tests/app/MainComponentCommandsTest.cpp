#include "support/MainComponentFixture.h"

#include "app/CommandIDs.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

// The main component as command target and menu bar model: typed keys reach
// the commands through its key listener, and the menu bar lists the menus.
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
} // namespace
