/*
 * Clicks toolbar buttons on a main component that each test makes for itself, then reads the
 * result from the model and the layout rather than from the toolbar. Added objects are found by
 * position: a click must append to the current space's object list, so the newest object is the
 * last child. The tests share no component, but the cases inside the first test do share one, and
 * their objects pile up in it.
 */
#include "support/MainComponentFixture.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/SimulatedInput.h"

// The toolbar inside the main component: the add buttons, the selection and
// undo history they leave, and the inspector toggle. Its Settings dialog is
// the settings panel's short form (SettingsPanelTest).
namespace
{
using MainToolbarTest = MainComponentFixture;

// A ValueTree is a handle to shared data, so the result shows later edits too. If the space had no
// such child, the handle would be invalid and count zero children.
juce::ValueTree objectsOfCurrentSpace (MainComponent& main)
{
    return main.getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
}

TEST_F (MainToolbarTest, EachAddButtonAddsItsKindNearTheMiddleAsOneUndoStep)
{
    auto main = makeMainComponent();
    auto& toolbar = main->getToolbar();

    struct Case
    {
        juce::DrawableButton& button;
        const char* name;
        ObjectType type;
    };
    const Case cases[] = {
        { toolbar.getWaveLooperButton(), "Wave Looper", ObjectType::WaveLooper },
        { toolbar.getStepSeqButton(), "Step Seq", ObjectType::StepSequencer },
        { toolbar.getGrainCloudButton(), "Grain Cloud", ObjectType::Granular },
        { toolbar.getPathButton(), "Path", ObjectType::Path },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old count doubles as the new child's index: with 2 objects before, the added one is
        // child 2. Redo leaves it in place, so the next case starts from 3.
        const int before = objectsOfCurrentSpace (*main).getNumChildren();
        // Closes any open transaction, so the undo below cannot also take back the previous case's
        // object.
        main->getUndoManager().beginNewTransaction();
        click (c.button);

        auto objects = objectsOfCurrentSpace (*main);
        ASSERT_EQ (objects.getNumChildren(), before + 1);
        const auto added = objects.getChild (before);
        EXPECT_EQ (added.getType(), TreeKeys::spaceObject);
        EXPECT_EQ (added[TreeKeys::name].toString(), c.name);
        EXPECT_EQ ((int) added[TreeKeys::type], (int) c.type);

        const double x = added[TreeKeys::posX], y = added[TreeKeys::posY], z = added[TreeKeys::posZ];
        EXPECT_TRUE (x >= 0.4 && x < 0.6) << x;
        EXPECT_TRUE (y >= 0.4 && y < 0.6) << y;
        EXPECT_TRUE (z >= 0.3 && z < 0.5) << z;

        const auto uuid = added[TreeKeys::uuid].toString();
        // The whole set is compared, so an object still selected from the previous case would fail
        // here.
        EXPECT_EQ (main->getSelectionManager().getSelectedUuids(), SelectionManager::UuidSet ({ uuid }));

        // One Undo takes it away; Redo brings it back where it was.
        EXPECT_EQ (main->getUndoManager().getUndoDescription(), "Add Object");
        ASSERT_TRUE (main->getUndoManager().undo());
        EXPECT_EQ (objectsOfCurrentSpace (*main).getNumChildren(), before);
        ASSERT_TRUE (main->getUndoManager().redo());
        const auto restored = objectsOfCurrentSpace (*main).getChild (before);
        EXPECT_EQ (restored[TreeKeys::uuid].toString(), uuid);
        // Exact equality holds because redo must put back the stored position, not choose a new
        // one.
        EXPECT_EQ ((double) restored[TreeKeys::posX], x);
        EXPECT_EQ ((double) restored[TreeKeys::posY], y);
        EXPECT_EQ ((double) restored[TreeKeys::posZ], z);
    }
}

// The first point lies where the Path itself is, so a rubber band around the
// drawn point also takes the Path, in either view.
TEST_F (MainToolbarTest, ANewPathStartsWithOnePointWhereItIs)
{
    auto main = makeMainComponent();
    click (main->getToolbar().getPathButton());

    const auto path = objectsOfCurrentSpace (*main).getChild (objectsOfCurrentSpace (*main).getNumChildren() - 1);
    juce::Array<juce::ValueTree> points;
    for (const auto& child : path)
        if (child.hasType (TreeKeys::pathPoint))
            points.add (child);

    ASSERT_EQ (points.size(), 1);
    // Checked before the cast below, since a missing property would also convert to 0.
    EXPECT_TRUE (points[0][TreeKeys::pathPointIndex].isInt());
    EXPECT_EQ ((int) points[0][TreeKeys::pathPointIndex], 0);
    EXPECT_EQ ((double) points[0][TreeKeys::posX], (double) path[TreeKeys::posX]);
    EXPECT_EQ ((double) points[0][TreeKeys::posY], (double) path[TreeKeys::posY]);
    EXPECT_EQ ((double) points[0][TreeKeys::posZ], (double) path[TreeKeys::posZ]);
}

TEST_F (MainToolbarTest, TheInspectorButtonHidesAndShowsTheInspector)
{
    auto main = makeMainComponent();
    // A fixed width makes the canvas widths exact: 1280 with the inspector hidden, and 1280 - 280
    // = 1000 with it shown.
    main->setSize (1280, 800);

    click (main->getToolbar().getInspectorButton());
    EXPECT_FALSE (main->getInspector().isVisible());
    EXPECT_EQ (main->getCanvas().getWidth(), 1280);

    click (main->getToolbar().getInspectorButton());
    EXPECT_TRUE (main->getInspector().isVisible());
    EXPECT_EQ (main->getCanvas().getWidth(), 1000);
}
} // namespace
