#include "CanvasFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "support/QuietReadouts.h"

#include <cmath>
#include <functional>

// A tick of the canvas's timer repaints only what changed: nothing when
// nothing visible changed; the areas of the objects an edit changed, the
// engine moved or that play; everything after objects come or go, or the
// selection, the Space or the view changes. What a window shows after region
// repaints must equal a fresh full paint, and what a repaint draws lies in
// the area it repaints, however the engine moves objects in between.
namespace
{
// Read-outs whose objects the test moves and plays by hand.
class ScriptedFrames final : public QuietReadouts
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
    bool getPathFollowPhase (const juce::String& uuid, float& phase) const override
    {
        for (const auto& frame : frames)
            if (frame.uuid == uuid && frame.followingPath)
            {
                phase = frame.pathPhase;
                return true;
            }
        return false;
    }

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
};

// The picture a window holds of a canvas: each tick paints only the area it asks for.
struct WindowPicture
{
    explicit WindowPicture (SpatialCanvas& canvasToShow)
        : canvas (canvasToShow)
    {
    }

    juce::Rectangle<int> tick()
    {
        const auto area = canvas.updateFrame();
        if (!area.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            canvas.paintEntireComponent (g, false);
        }
        return area;
    }

    juce::Image freshPaint() const
    {
        juce::Image fresh (juce::Image::RGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (fresh);
        canvas.paintEntireComponent (g, false);
        return fresh;
    }

    SpatialCanvas& canvas;
    juce::Image image{ juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true, juce::SoftwareImageType() };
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
        picture.image = juce::Image (juce::Image::RGB, 1280, 720, true, juce::SoftwareImageType());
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
    juce::Rectangle<int> tick() { return picture.tick(); }
    juce::Image freshPaint() const { return picture.freshPaint(); }
    const juce::Image& window() const { return picture.image; }

    juce::UndoManager undo;
    Composition composition{ &undo };
    ScriptedFrames readouts;
    SpatialCanvas canvas{ composition, &readouts, nullptr };
    WindowPicture picture{ canvas };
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

// Thirty ticks at 60 Hz, the engine moving on by half a tick between each tick
// and its paint: every frame must show what its tick took, as a fresh paint does.
void expectEachFrameWhereItsTickTookIt (EngineCanvas& e, const std::function<void (double seconds)>& moveTo)
{
    for (int frame = 1; frame <= 30; ++frame)
    {
        moveTo (frame / 60.0);
        const auto area = e.canvas.updateFrame();
        moveTo ((frame + 0.5) / 60.0);

        if (!area.isEmpty())
        {
            juce::Graphics g (e.picture.image);
            g.reduceClipRegion (area);
            e.canvas.paintEntireComponent (g, false);
        }

        EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0) << "frame " << frame;
    }
}
} // namespace

TEST_F (CanvasFixture, AnEditRepaintsTheEditedObjectOnlyWhileObjectsComingAndGoingSelectionAndSpaceRepaintEverything)
{
    auto object = addObject (0, 0.3f, 0.5f, 0.5f);
    auto other = addObject (1, 0.8f, 0.4f, 0.2f);
    auto path = addPath ({ { 0.1f, 0.9f, 0.5f }, { 0.3f, 0.9f, 0.5f } });
    composition.insertSpace (createDefaultSpace ("Elsewhere", juce::Colours::grey), -1);
    auto elsewhere = composition.getSpace (1).getChildWithName (TreeKeys::objects);
    elsewhere.appendChild (createDefaultSpaceObject ("Away", 0), nullptr);

    WindowPicture window (canvas);
    const auto everything = canvas.getLocalBounds();
    const auto centreOf = [this] (const juce::ValueTree& node)
    {
        return screenOf ((float) get (node, TreeKeys::posX), (float) get (node, TreeKeys::posY),
                         (float) get (node, TreeKeys::posZ))
            .roundToInt();
    };

    EXPECT_EQ (window.tick(), everything) << "the first tick paints the canvas";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (window.tick().isEmpty()) << "idle tick " << i;

    enum class Repaints
    {
        nothing,
        theEditedObject,
        theWholeCanvas
    };

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        Repaints expected;
        // Places the repaint covers, and one it leaves alone (when it repaints the edited object only).
        std::function<std::vector<juce::Point<int>>()> covered;
    };

    juce::Point<int> before;
    const auto objectBeforeAndAfter = [&] { return std::vector<juce::Point<int>>{ before, centreOf (object) }; };

    const std::vector<Case> cases{
        { "a moved object",
          [&]
          {
              before = centreOf (object);
              object.setProperty (TreeKeys::posX, 0.36, nullptr);
          },
          Repaints::theEditedObject, objectBeforeAndAfter },
        { "a dragged object, step after step",
          [&]
          {
              before = centreOf (object);
              undo.beginNewTransaction ("Move");
              for (const auto x : { 0.37, 0.38, 0.39 })
                  object.setProperty (TreeKeys::posX, x, &undo);
          },
          Repaints::theEditedObject, objectBeforeAndAfter },
        { "an undone drag", [&] { before = centreOf (object), undo.undo(); }, Repaints::theEditedObject, objectBeforeAndAfter },
        { "a new name and gravity",
          [&]
          {
              before = centreOf (object);
              object.setProperty (TreeKeys::name, "Renamed", nullptr);
              object.setProperty (TreeKeys::gravity, 0.8, nullptr);
          },
          Repaints::theEditedObject, objectBeforeAndAfter },
        { "a Path's point moved",
          [&]
          {
              before = screenOf (0.3f, 0.9f, 0.5f).roundToInt();
              PathPoints::getByChildOrder (path, 1).setProperty (TreeKeys::posX, 0.2, nullptr);
          },
          Repaints::theEditedObject,
          [&] {
              return std::vector<juce::Point<int>>{ before, screenOf (0.2f, 0.9f, 0.5f).roundToInt() };
          } },
        { "an object of another Space moved",
          [&] { elsewhere.getChild (0).setProperty (TreeKeys::posX, 0.9, nullptr); },
          Repaints::nothing,
          {} },
        { "an object added", [&] { addObject (2, 0.6f, 0.6f, 0.6f); }, Repaints::theWholeCanvas, {} },
        { "an object removed",
          [&] { objects().removeChild (objects().getNumChildren() - 1, nullptr); },
          Repaints::theWholeCanvas,
          {} },
        { "a new selection",
          [&] { canvas.selectionManager.selectOnly (object[TreeKeys::uuid].toString()); },
          Repaints::theWholeCanvas,
          {} },
        { "the Space's picture opacity",
          [&] { composition.getCurrentSpace().setProperty (TreeKeys::backgroundOpacity, 0.3, nullptr); },
          Repaints::theWholeCanvas,
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.edit();
        const auto area = window.tick();

        switch (c.expected)
        {
            case Repaints::nothing:
                EXPECT_TRUE (area.isEmpty()) << c.name;
                break;
            case Repaints::theWholeCanvas:
                EXPECT_EQ (area, everything) << c.name;
                break;
            case Repaints::theEditedObject:
                for (const auto p : c.covered())
                    EXPECT_TRUE (area.contains (p)) << c.name << ": " << p.toString() << " in " << area.toString();
                EXPECT_FALSE (area.contains (centreOf (other))) << c.name;
                EXPECT_LT (area.getWidth() * area.getHeight() * 4, everything.getWidth() * everything.getHeight()) << c.name;
                break;
        }

        EXPECT_EQ (pixelsThatDiffer (window.image, window.freshPaint()), 0) << c.name << ": no trace of what was before";
        EXPECT_TRUE (window.tick().isEmpty()) << c.name << ": then nothing";
    }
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
    EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0) << "no trace of the old place";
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
    EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0);

    // A view change repaints everything at once, through the component.
    e.canvas.toggleViewMode();
    e.readouts.frameOf (e.uuid (0)).z = 0.2f;
    e.tick();
    {
        juce::Graphics g (e.picture.image);
        e.canvas.paintEntireComponent (g, false);
    }
    e.readouts.frameOf (e.uuid (0)).x = 0.3f;
    EXPECT_FALSE (e.tick().isEmpty());
    EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0) << "isometric region repaint";
}

// The engine keeps its objects in an order of its own, adds them as their
// sounds are built and drops them as they go. None of that changes what is
// shown of the others: only the objects coming or going are repainted, and a
// new order alone repaints nothing (a big Space would otherwise repaint in
// full, tick after tick, while its sounds load).
TEST (SpatialCanvasFrames, ObjectsComingIntoOrLeavingTheEngineRepaintOnlyThemselves)
{
    EngineCanvas e;
    const auto everything = e.canvas.getLocalBounds();
    const auto leftFrame = e.readouts.frames[0];
    const auto rightFrame = e.readouts.frames[1];
    const auto screenOf = [&e] (float x, float y) {
        return e.canvas.getCamera().planeToScreen (CanvasRenderer::project ({ x, y, 0.5f }, e.canvas.getViewMode())).roundToInt();
    };
    const auto left = screenOf (0.2f, 0.5f), right = screenOf (0.8f, 0.5f);
    EXPECT_EQ (e.tick(), everything);

    e.readouts.frames = { rightFrame, leftFrame };
    EXPECT_TRUE (e.tick().isEmpty()) << "a new order";

    // The engine drops the left object: it is shown where the document has it, as before.
    e.readouts.frames = { rightFrame };
    auto area = e.tick();
    EXPECT_NE (area, everything);
    EXPECT_FALSE (area.contains (right)) << "the right object stays as it is";
    EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0);
    EXPECT_TRUE (e.tick().isEmpty());

    // It comes back moved, and a frame of an object the document does not hold comes with it.
    auto back = leftFrame;
    back.y = 0.3f;
    EngineReadouts::ObjectFrame stranger;
    stranger.uuid = "not-in-the-document";
    stranger.x = 0.9f;
    e.readouts.frames = { back, stranger, rightFrame };
    area = e.tick();
    EXPECT_TRUE (area.contains (left));
    EXPECT_TRUE (area.contains (screenOf (0.2f, 0.3f)));
    EXPECT_FALSE (area.contains (right));
    EXPECT_EQ (pixelsThatDiffer (e.window(), e.freshPaint()), 0);
    EXPECT_TRUE (e.tick().isEmpty());
}

// An oscillator on an object's X or Y moves it between the tick that works
// out what to repaint and the paint itself (the engine publishes every
// block). The paint draws it where the tick took it, so its body is never
// cut at the edge of the repainted area, nor left out of it.
TEST (SpatialCanvasFrames, ARepaintDrawsObjectsWhereItsTickTookThemThoughTheEngineMovedThemSince)
{
    EngineCanvas e;
    e.canvas.setGridVisible (false);
    EXPECT_EQ (e.tick(), e.canvas.getLocalBounds());

    // Half a tick apart, an oscillator at 3 Hz on X (depth 0.5) and one at 20 Hz on Y.
    const auto moveTo = [&e] (double seconds)
    {
        e.readouts.frameOf (e.uuid (0)).x = 0.5f + 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 3.0 * seconds);
        e.readouts.frameOf (e.uuid (1)).y = 0.5f + 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 20.0 * seconds);
    };

    expectEachFrameWhereItsTickTookIt (e, moveTo);
}

// A follower moved along its Path by the engine: its body and its marker on
// the Path's line are drawn where the tick took them, though the engine has
// carried both on before the paint.
TEST (SpatialCanvasFrames, AFollowerAndItsMarkerOnThePathAreDrawnWhereTheTickTookThem)
{
    EngineCanvas e;
    e.canvas.setGridVisible (false);

    auto path = createDefaultSpaceObject ("Line", (int) ObjectType::Path);
    for (const auto& [index, x] : { std::pair (0, 0.1f), std::pair (1, 0.9f) })
        path.appendChild (PathPoints::create (index, x, 0.3f, 0.5f), nullptr);
    e.composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (path, nullptr);
    e.composition.getCurrentSpace()
        .getChildWithName (TreeKeys::objects)
        .getChild (0)
        .setProperty (TreeKeys::linkedPathUUID, path[TreeKeys::uuid].toString(), nullptr);
    EXPECT_EQ (e.tick(), e.canvas.getLocalBounds());

    // Once along the Path in half a second, from the left end.
    const auto moveTo = [&e] (double seconds)
    {
        auto& follower = e.readouts.frameOf (e.uuid (0));
        follower.followingPath = true;
        follower.pathPhase = (float) std::fmod (2.0 * seconds, 1.0);
        follower.x = 0.1f + 0.8f * follower.pathPhase;
        follower.y = 0.3f;
    };

    expectEachFrameWhereItsTickTookIt (e, moveTo);
}
