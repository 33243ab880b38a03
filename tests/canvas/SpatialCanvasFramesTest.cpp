#include "CanvasFixture.h"

#include "audio/engine/EngineReadouts.h"
#include "model/DefaultNodes.h"

// A tick of the canvas's timer repaints only what changed: nothing when
// nothing visible changed, the areas of the objects the engine moved or that
// play, everything after a change of the document, the selection or the view.
// What a window shows after region repaints must equal a fresh full paint.
namespace
{
// Read-outs whose objects the test moves and plays by hand.
class ScriptedFrames final : public EngineReadouts
{
public:
    std::vector<ObjectFrame> frames;

    ObjectFrame& frameOf (const juce::String& uuid)
    {
        for (auto& frame : frames)
            if (frame.uuid == uuid)
                return frame;
        return frames.front();
    }

    void getObjectFrames (std::vector<ObjectFrame>& out) const override { out = frames; }
    float getLfoModulation (const juce::String&, const juce::Identifier&) const override { return 0.0f; }
    float getGravityModulation (const juce::String&, const juce::Identifier&) const override { return 0.0f; }
    float getEffectGravityModulation (const juce::String&, int, const juce::Identifier&) const override { return 0.0f; }
    bool getPathFollowPhase (const juce::String&, float&) const override { return false; }

    bool getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const override
    {
        for (const auto& frame : frames)
            if (frame.uuid == uuid)
            {
                x = frame.x, y = frame.y, z = frame.z;
                return true;
            }
        return false;
    }

    bool getWaveformDisplayInfo (const juce::String&, WaveformDisplayInfo&) const override { return false; }
    bool getSequencerDisplayInfo (const juce::String&, SequencerDisplayInfo&) const override { return false; }
    bool getGranularDisplayInfo (const juce::String&, GranularDisplayInfo&) const override { return false; }
    bool getSpectrumBands (const juce::String&, float*) const override { return false; }
    bool isCrossfadeActive() const noexcept override { return false; }
    double getCrossfadeProgress() const noexcept override { return 0.0; }
    int getMissedBlockCount() const noexcept override { return 0; }
};

// A canvas over two objects whose positions come from scripted read-outs,
// with the picture a window would hold: each tick paints only its area into it.
struct EngineCanvas
{
    EngineCanvas()
    {
        for (const auto& [name, x] : { std::pair ("Left", 0.2f), std::pair ("Right", 0.8f) })
        {
            auto node = createDefaultSpaceObject (name, 0);
            node.setProperty (TreeKeys::posX, (double) x, nullptr);
            node.setProperty (TreeKeys::posY, 0.5, nullptr);
            node.setProperty (TreeKeys::posZ, 0.5, nullptr);
            composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (node, nullptr);

            EngineReadouts::ObjectFrame frame;
            frame.uuid = node[TreeKeys::uuid].toString();
            frame.x = x, frame.y = 0.5f, frame.z = 0.5f;
            readouts.frames.push_back (frame);
        }

        canvas.setSize (1280, 720);
    }

    juce::String uuid (int i) const { return readouts.frames[(size_t) i].uuid; }

    juce::Point<int> centreOf (int i) const
    {
        const auto& frame = readouts.frames[(size_t) i];
        return canvas.getCamera()
            .planeToScreen (CanvasRenderer::project ({ frame.x, frame.y, frame.z }, canvas.getViewMode()))
            .roundToInt();
    }

    // One tick, and the paint of what it asked for into the window's picture.
    juce::Rectangle<int> tick()
    {
        const auto area = canvas.updateFrame();
        if (!area.isEmpty())
        {
            juce::Graphics g (window);
            g.reduceClipRegion (area);
            canvas.paintEntireComponent (g, false);
        }
        return area;
    }

    juce::Image freshPaint()
    {
        juce::Image image (juce::Image::RGB, 1280, 720, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, false);
        return image;
    }

    juce::UndoManager undo;
    Composition composition{ &undo };
    ScriptedFrames readouts;
    SpatialCanvas canvas{ composition, &readouts, nullptr };
    juce::Image window{ juce::Image::RGB, 1280, 720, true, juce::SoftwareImageType() };
};

int pixelsThatDiffer (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                ++differing;

    return differing;
}
} // namespace

TEST_F (CanvasFixture, AnIdleTickPaintsNothingWhileEditsSelectionAndViewChangesPaintEverything)
{
    auto object = addObject (0, 0.3f, 0.5f, 0.5f);
    addObject (1, 0.7f, 0.4f, 0.2f);
    const auto everything = canvas.getLocalBounds();

    EXPECT_EQ (canvas.updateFrame(), everything) << "the first tick paints the canvas";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (canvas.updateFrame().isEmpty()) << "idle tick " << i;

    object.setProperty (TreeKeys::posX, 0.4, nullptr);
    EXPECT_EQ (canvas.updateFrame(), everything) << "a moved object";
    EXPECT_TRUE (canvas.updateFrame().isEmpty());

    canvas.selectionManager.selectOnly (object[TreeKeys::uuid].toString());
    EXPECT_EQ (canvas.updateFrame(), everything) << "a new selection";
    EXPECT_TRUE (canvas.updateFrame().isEmpty());

    object.setProperty (TreeKeys::name, "Renamed", &undo);
    undo.undo();
    EXPECT_EQ (canvas.updateFrame(), everything) << "an undo";
    EXPECT_TRUE (canvas.updateFrame().isEmpty());
}

TEST (SpatialCanvasFrames, OnlyWhatTheEngineMovesOrPlaysIsRepaintedAndTheWindowMatchesAFullPaint)
{
    EngineCanvas e;
    const auto everything = e.canvas.getLocalBounds();

    EXPECT_EQ (e.tick(), everything);
    EXPECT_TRUE (e.tick().isEmpty()) << "nothing moves, nothing plays";

    // The left object moves a little: its old and new places are repainted, the right one is not.
    const auto before = e.centreOf (0);
    e.readouts.frameOf (e.uuid (0)).x = 0.26f;
    const auto moved = e.tick();
    EXPECT_TRUE (moved.contains (before));
    EXPECT_TRUE (moved.contains (e.centreOf (0)));
    EXPECT_FALSE (moved.contains (e.centreOf (1)));
    EXPECT_LT (moved.getWidth() * moved.getHeight() * 4, everything.getWidth() * everything.getHeight());
    EXPECT_EQ (pixelsThatDiffer (e.window, e.freshPaint()), 0) << "no trace of the old place";
    EXPECT_TRUE (e.tick().isEmpty());

    // A playing object is repainted every tick; it stops, and once more after.
    e.readouts.frameOf (e.uuid (1)).playing = true;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (e.tick().contains (e.centreOf (1))) << "playing tick " << i;
    e.readouts.frameOf (e.uuid (1)).playing = false;
    EXPECT_TRUE (e.tick().contains (e.centreOf (1)));
    EXPECT_TRUE (e.tick().isEmpty());

    // A new sound in an engine (a file decoded) shows its waveform.
    ++e.readouts.frameOf (e.uuid (0)).soundChanges;
    EXPECT_TRUE (e.tick().contains (e.centreOf (0)));

    // Both move far: one large area costs as much as the whole canvas.
    e.readouts.frameOf (e.uuid (0)).y = 0.1f;
    e.readouts.frameOf (e.uuid (1)).y = 0.9f;
    EXPECT_EQ (e.tick(), everything);
    EXPECT_EQ (pixelsThatDiffer (e.window, e.freshPaint()), 0);

    // A view change repaints everything at once, through the component.
    e.canvas.toggleViewMode();
    e.readouts.frameOf (e.uuid (0)).z = 0.2f;
    e.tick();
    {
        juce::Graphics g (e.window);
        e.canvas.paintEntireComponent (g, false);
    }
    e.readouts.frameOf (e.uuid (0)).x = 0.3f;
    EXPECT_FALSE (e.tick().isEmpty());
    EXPECT_EQ (pixelsThatDiffer (e.window, e.freshPaint()), 0) << "isometric region repaint";
}
