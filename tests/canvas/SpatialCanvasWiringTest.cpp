#include "support/MainComponentFixture.h"

#include "canvas/CanvasRenderer.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

// The canvas inside the main component: it owns the selection the toolbar
// writes, edits the same document and undo history, and draws what the
// toolbar adds.
using SpatialCanvasWiring = MainComponentFixture;

TEST_F (SpatialCanvasWiring, TheToolbarAndTheCanvasShareOneSelectionAndOneDocument)
{
    auto main = makeMainComponent();
    main->setSize (1280, 800);
    auto& canvas = main->getCanvas();
    EXPECT_EQ (&main->getSelectionManager(), &canvas.selectionManager);
    EXPECT_GT (canvas.getWidth(), 0);

    main->getToolbar().getGrainCloudButton().triggerClick();
    deliverPendingMessages();

    auto objects = main->getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    ASSERT_EQ (objects.getNumChildren(), 1);
    auto added = objects.getChild (0);
    added.setProperty (TreeKeys::colour, "ff00ff00", nullptr);
    EXPECT_TRUE (canvas.selectionManager.isSelected (added[TreeKeys::uuid].toString()));

    // Drawn by the canvas where it stands, in its colour.
    const auto centre = canvas.getCamera().planeToScreen (
        CanvasRenderer::project (CanvasRenderer::positionOf (added, &main->getAudioEngine()), canvas.getViewMode()));
    const auto size = canvas.getCamera().zoom * 60.0f * (3.0f - 2.6f * (float) (double) added[TreeKeys::posZ]);
    const auto pixel = canvas.createComponentSnapshot (canvas.getLocalBounds())
                           .getPixelAt (juce::roundToInt (centre.x + size * 0.3f), juce::roundToInt (centre.y));
    EXPECT_GT (pixel.getGreen(), 180);
    EXPECT_LT (pixel.getRed(), 80);

    // The canvas deletes through the shared undo history.
    canvas.deleteSelectedObjects();
    EXPECT_EQ (objects.getNumChildren(), 0);
    EXPECT_TRUE (main->getSelectionManager().getSelectedUuids().empty());
    EXPECT_EQ (main->getUndoManager().getUndoDescription(), "Delete Objects");
    main->getUndoManager().undo();
    EXPECT_EQ (objects.getNumChildren(), 1);
}
