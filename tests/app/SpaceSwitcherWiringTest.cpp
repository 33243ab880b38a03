#include "support/MainComponentFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

// The switcher inside the main window's component: its "+" and tabs reach the
// document and the engine, and its controls stay reachable with the inspector hidden.
namespace
{
using SpaceSwitcherWiring = MainComponentFixture;

juce::MouseEvent clickAt (juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), p,
                             juce::Time::getCurrentTime(), 1, false);
}

TEST_F (SpaceSwitcherWiring, PlusAndATabClickMoveTheEngineToTheNewSpace)
{
    auto main = makeMainComponent();
    main->setSize (1280, 800);
    auto& switcher = main->getSwitcher();
    auto& composition = main->getComposition();
    EXPECT_FLOAT_EQ ((float) switcher.getCrossfadeSlider().getValue(), main->getAudioEngine().getCrossfadeTime());

    switcher.getAddButton().triggerClick();
    deliverPendingMessages();
    ASSERT_EQ (composition.getSpaceCount(), 2);
    ASSERT_EQ (switcher.getTabs().size(), 2u);

    auto object = createDefaultSpaceObject ("Voice", (int) ObjectType::WaveLooper);
    composition.getSpace (1).getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
    const auto uuid = object[TreeKeys::uuid].toString();
    EXPECT_FALSE (main->getAudioEngine().hasObject (uuid));

    switcher.mouseDown (clickAt (switcher, switcher.getTabs()[1].bounds.getCentre()));
    EXPECT_EQ (composition.getCurrentSpaceIndex(), 1);
    EXPECT_TRUE (main->getAudioEngine().hasObject (uuid));

    // Undo takes the Space away again: the engine leaves it.
    main->getUndoManager().undo();
    deliverPendingMessages();
    EXPECT_EQ (composition.getCurrentSpaceIndex(), 0);
    EXPECT_FALSE (main->getAudioEngine().hasObject (uuid));
    EXPECT_EQ (switcher.getTabs().size(), 1u);

    // With the inspector hidden "+" and the slider stay inside the switcher.
    main->toggleInspector();
    EXPECT_EQ (switcher.getRightReserve(), 0);
    EXPECT_LE (switcher.getCrossfadeSlider().getRight(), switcher.getWidth());
    EXPECT_GT (switcher.getCrossfadeSlider().getWidth(), 60);
    EXPECT_GE (switcher.getAddButton().getX(), 0);
}
} // namespace
