/*
 * Drives the inspector through a whole main component rather than a fixture's own. Selecting an
 * object through the selection manager makes the inspector show it, a slider edit then lands in
 * that object's node and in the main undo history, and a Space switch brings back the Space form.
 * The steps share one component and build on each other, so their order matters.
 */
#include "support/MainComponentFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

// The inspector inside the main component: it follows the main selection and
// the current Space, and its edits reach the main undo history.
#include <optional>

namespace
{
using InspectorWiring = MainComponentFixture;

TEST_F (InspectorWiring, TheInspectorEditsWhatTheMainSelectionHoldsAndFollowsSpaceSwitches)
{
    auto main = makeMainComponent();
    main->setSize (1280, 800);
    auto& composition = main->getComposition();
    auto& inspector = main->getInspector();
    EXPECT_TRUE (inspector.isShowingSpaceForm());

    auto looper = createDefaultSpaceObject ("Looper", (int) ObjectType::WaveLooper);
    composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);
    main->getSelectionManager().selectOnly (looper.getProperty (TreeKeys::uuid).toString());
    // ValueTree equality means the same underlying node, not equal contents, so this proves the
    // inspector edits the object itself and not a copy.
    ASSERT_EQ (inspector.getShownObject(), looper);

    auto& gain = inspector.getContent().level().gainSlider;
    std::optional<juce::Slider::ScopedDragNotification> gainDrag;
    gainDrag.emplace (gain);
    gain.setValue (0.5, juce::sendNotificationSync);
    gainDrag.reset();
    EXPECT_EQ (looper.getProperty (TreeKeys::gain), juce::var (0.5));
    EXPECT_EQ (main->getUndoManager().getUndoDescription(), "Adjust Parameter");

    // A Space switch clears the selection and shows the new Space.
    composition.insertSpace (createDefaultSpace ("Space 2", juce::Colours::green), -1);
    composition.setCurrentSpaceIndex (1);
    EXPECT_TRUE (inspector.isShowingSpaceForm());
    EXPECT_FALSE (inspector.getShownObject().isValid());
    // The slider counts in percent and the node holds a fraction: 80 is stored as 0.8f widened to
    // double, which is not equal to the double 0.8.
    inspector.getContent().spaceBackground().opacitySlider.setValue (80, juce::sendNotificationSync);
    EXPECT_EQ (composition.getSpace (1).getProperty (TreeKeys::backgroundOpacity), juce::var ((double) 0.8f));
    EXPECT_EQ (composition.getSpace (0).getProperty (TreeKeys::backgroundOpacity), juce::var (0.5));
}
} // namespace
