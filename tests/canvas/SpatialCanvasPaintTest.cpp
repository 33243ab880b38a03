#include "CanvasFixture.h"

#include "canvas/CanvasProjection.h"
#include "canvas/CanvasRenderer.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PictureFile.h"
#include "support/GifBytes.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <sys/stat.h>

namespace
{
const juce::Colour canvasBackground{ 0xff1a1a1a };

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
}

// The brightest red channel along a few pixels of a row, for thin lines that
// anti-aliasing spreads over two pixels.
int brightestAround (const juce::Image& image, juce::Point<float> p)
{
    int brightest = 0;
    for (int dx = -2; dx <= 2; ++dx)
        brightest = juce::jmax (brightest, (int) image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y)).getRed());
    return brightest;
}

juce::Image gridImage (float zoom)
{
    juce::Image image (juce::Image::RGB, 1280, 720, true);
    juce::Graphics g (image);
    g.fillAll (canvasBackground);
    CanvasCamera camera;
    camera.zoom = zoom;
    camera.offsetX = 640.0f;
    camera.offsetY = 360.0f;
    CanvasRenderer::drawGrid (g, camera, CanvasViewMode::Front);
    return image;
}
} // namespace

TEST (CanvasGrid, TenthLinesShowOnlyAboveZoomPointThree)
{
    // X = 0.1 is a tenth line, X = 0.25 a quarter line; the row is at Y = 0.35,
    // away from every horizontal line.
    const auto at = [] (float zoom, float x)
    { return juce::Point<float> (640.0f + projectFront (x, 0.35f).x * zoom, 360.0f + projectFront (x, 0.35f).y * zoom); };

    const auto fine = gridImage (0.31f);
    const auto coarse = gridImage (0.3f);
    const auto background = (int) canvasBackground.getRed();

    EXPECT_GT (brightestAround (fine, at (0.31f, 0.1f)), background);
    EXPECT_EQ (brightestAround (coarse, at (0.3f, 0.1f)), background);
    EXPECT_GT (brightestAround (coarse, at (0.3f, 0.25f)), background) << "quarter lines stay";
    EXPECT_GT (brightestAround (coarse, at (0.3f, 0.0f)), background) << "the border stays";
}

TEST_F (CanvasFixture, ObjectsAreDrawnAtTheirProjectedPlaceInTheirColour)
{
    auto red = addObject (0, 0.3f, 0.6f, 0.5f, "Red");
    red.setProperty (TreeKeys::colour, "ffff0000", nullptr);
    auto sequencer = addObject (1, 0.75f, 0.25f, 0.5f, "Seq");
    sequencer.setProperty (TreeKeys::colour, juce::String(), nullptr);

    for (const auto view : { CanvasViewMode::Front, CanvasViewMode::Isometric })
    {
        if (canvas.getViewMode() != view)
            canvas.toggleViewMode();

        const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds());
        // Beside the centre's white highlight, inside the body: 60 plane units
        // wide in the isometric view, 102 in front at z 0.5.
        const auto size = canvas.getCamera().zoom * (view == CanvasViewMode::Front ? 102.0f : 60.0f);
        const juce::Point<float> aside (size * 0.3f, 0.0f);
        const auto redBody = pixelAt (image, screenOf (0.3f, 0.6f, 0.5f) + aside);
        EXPECT_GT (redBody.getRed(), 180);
        EXPECT_LT (redBody.getGreen(), 60);
        EXPECT_LT (redBody.getBlue(), 60);

        // Empty colour: the step sequencer's magenta.
        const auto seqBody = pixelAt (image, screenOf (0.75f, 0.25f, 0.5f) + aside);
        EXPECT_GT (seqBody.getRed(), 180);
        EXPECT_LT (seqBody.getGreen(), 60);
        EXPECT_GT (seqBody.getBlue(), 180);

        EXPECT_EQ (image.getPixelAt (4, 4), canvasBackground) << "the corner shows the background fill";
    }
}

TEST_F (CanvasFixture, ASelectedObjectWearsTheSelectionRing)
{
    auto object = addObject (0, 0.5f, 0.5f, 0.5f);
    object.setProperty (TreeKeys::colour, "ffff0000", nullptr);

    // Front view, z 0.5: 0.855 x 60 x 1.7 pixels wide; the ring lies 3 pixels outside.
    const auto size = canvas.getCamera().zoom * 60.0f * 1.7f;
    const auto onRing = screenOf (0.5f, 0.5f, 0.5f) + juce::Point<float> (size * 0.5f + 3.0f, 0.0f);

    const auto before = pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), onRing);
    canvas.selectionManager.selectOnly (object[TreeKeys::uuid].toString());
    const auto after = pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), onRing);

    EXPECT_LT (before.getBlue(), 60);
    EXPECT_GT (after.getBlue(), 110);
}

TEST_F (CanvasFixture, HeightPlaneShowsThePrimaryObjectsHeightInIsometricOnly)
{
    canvas.setGridVisible (false);
    auto high = addObject (0, 0.95f, 0.6f, 0.05f);
    auto floor = addObject (0, 0.05f, 0.0f, 0.95f);

    // The plane's yellow tint at its centre, where no object is drawn.
    const auto tintAt = [this] (float height)
    {
        const auto c = pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), screenOf (0.5f, height, 0.5f));
        return (int) c.getRed() - (int) c.getBlue();
    };

    canvas.selectionManager.selectOnly (high[TreeKeys::uuid].toString());
    EXPECT_EQ (tintAt (0.6f), 0) << "front view";

    canvas.toggleViewMode();
    EXPECT_GT (tintAt (0.6f), 4);

    canvas.selectionManager.selectOnly (floor[TreeKeys::uuid].toString());
    EXPECT_EQ (tintAt (0.0f), 0) << "an object on the floor has no plane";

    // A selected point of the primary Path gives the height.
    auto path = addPath ({ { 0.1f, 0.0f, 0.1f }, { 0.2f, 0.3f, 0.2f } });
    canvas.selectionManager.selectOnly (path[TreeKeys::uuid].toString());
    canvas.selectionManager.setSelectedPathPoint (1);
    EXPECT_GT (tintAt (0.3f), 4);
}

// Paths, halos and names come from pictures the canvas keeps between frames:
// each frame must still show the document as it is now.
TEST_F (CanvasFixture, PathLinesPointsHalosAndNamesFollowTheDocumentFrameAfterFrame)
{
    canvas.setGridVisible (false);
    auto path = addPath ({ { 0.1f, 0.2f, 0.2f }, { 0.9f, 0.2f, 0.8f }, { 0.9f, 0.8f, 0.8f } });
    path.setProperty (TreeKeys::colour, "ff00ff00", nullptr);
    path.setProperty (TreeKeys::name, "Route", nullptr);
    auto object = addObject (0, 0.2f, 0.8f, 0.5f, "Pad");
    object.setProperty (TreeKeys::colour, "ffff0000", nullptr);

    const auto snapshot = [this] { return canvas.createComponentSnapshot (canvas.getLocalBounds()); };
    const auto greenAt = [] (const juce::Image& image, juce::Point<float> p)
    {
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const auto c = image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy);
                best = juce::jmax (best, (int) c.getGreen() - (int) c.getRed());
            }
        return best;
    };
    const auto midpoint = [this] (CanvasRenderer::Position a, CanvasRenderer::Position b)
    { return (screenOf (a.x, a.y, a.z) + screenOf (b.x, b.y, b.z)) * 0.5f; };

    for (const auto view : { CanvasViewMode::Front, CanvasViewMode::Isometric })
    {
        if (canvas.getViewMode() != view)
            canvas.toggleViewMode();
        const auto name = view == CanvasViewMode::Front ? "front" : "isometric";

        // Twice: drawn, then copied from what was kept.
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto image = snapshot();
            EXPECT_GT (greenAt (image, midpoint ({ 0.1f, 0.2f, 0.2f }, { 0.9f, 0.2f, 0.8f })), 40) << name << ": first line";
            EXPECT_GT (greenAt (image, midpoint ({ 0.9f, 0.2f, 0.8f }, { 0.9f, 0.8f, 0.8f })), 40) << name << ": second line";
            EXPECT_GT (greenAt (image, screenOf (0.9f, 0.8f, 0.8f)), 100) << name << ": last point";

            // The name above the first point: a light pixel in its box.
            const auto first = screenOf (0.1f, 0.2f, 0.2f);
            int lightest = 0;
            for (int y = (int) first.y - 20; y < (int) first.y - 4; ++y)
                for (int x = (int) first.x - 30; x < (int) first.x + 30; ++x)
                    lightest = juce::jmax (lightest, (int) image.getPixelAt (x, y).getGreen());
            EXPECT_GT (lightest, 120) << name << ": the path's name";
        }
    }

    // Moving the middle point moves the line: nothing of the old one stays.
    auto middle = path.getChild (1);
    middle.setProperty (TreeKeys::posY, 0.8f, nullptr);
    const auto moved = snapshot();
    EXPECT_LT (greenAt (moved, midpoint ({ 0.1f, 0.2f, 0.2f }, { 0.9f, 0.2f, 0.8f })), 10) << "the old line is gone";
    EXPECT_GT (greenAt (moved, midpoint ({ 0.1f, 0.2f, 0.2f }, { 0.9f, 0.8f, 0.8f })), 40) << "the new line is drawn";

    // A new colour and gravity show at once; the body keeps its place.
    const auto centre = screenOf (0.2f, 0.8f, 0.5f);
    const auto aside = juce::Point<float> (canvas.getCamera().zoom * 60.0f * 0.3f, 0.0f);
    object.setProperty (TreeKeys::colour, "ff0000ff", nullptr);
    object.setProperty (TreeKeys::gravity, 1.0, nullptr);
    const auto recoloured = snapshot();
    const auto body = pixelAt (recoloured, centre + aside);
    EXPECT_GT (body.getBlue(), 180);
    EXPECT_LT (body.getRed(), 60);
    // The outer halo ring lies 2.8 radii out.
    const auto ring = centre + juce::Point<float> (canvas.getCamera().zoom * 30.0f * 2.8f, 0.0f);
    int bluest = 0;
    for (int dx = -3; dx <= 3; ++dx)
        bluest = juce::jmax (bluest,
                             (int) recoloured.getPixelAt (juce::roundToInt (ring.x) + dx, juce::roundToInt (ring.y)).getBlue());
    EXPECT_GT (bluest, (int) canvasBackground.getBlue() + 8) << "the gravity halo";
}

TEST_F (CanvasFixture, RubberBandIsDrawnWhileDragging)
{
    const auto bandPixel = [this] {
        return pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), { 300.0f, 200.0f }).getBlue();
    };

    canvas.setGridVisible (false);
    const auto plain = bandPixel();
    press ({ 400.0f, 300.0f });
    dragTo ({ 200.0f, 100.0f });
    EXPECT_GT (bandPixel(), plain) << "a band dragged up and to the left is filled too";
    release ({ 200.0f, 100.0f });
    EXPECT_EQ (bandPixel(), plain);
}

//==============================================================================
class CanvasBackgroundTest : public CanvasFixture
{
public:
    juce::File writeImage (const juce::String& name, int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        const auto file = temp / name;
        juce::FileOutputStream out (file);
        auto* format = juce::ImageFileFormat::findImageFormatForFileExtension (file);
        EXPECT_NE (format, nullptr);
        EXPECT_TRUE (format->writeImageToStream (image, out));
        return file;
    }

    // Points the Space at the picture and waits until the canvas shows a
    // picture of that width.
    bool showBackground (const juce::File& file, int fitMode, int expectedWidth, int waitMs = 5000)
    {
        auto space = composition.getCurrentSpace();
        space.setProperty (TreeKeys::backgroundFitMode, fitMode, nullptr);
        space.setProperty (TreeKeys::backgroundOpacity, 1.0, nullptr);
        space.setProperty (TreeKeys::backgroundImage, file.getFullPathName(), nullptr);

        const auto shown = [&] { return canvas.getBackgroundImage().getWidth() == expectedWidth; };
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
        while (!shown() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return shown();
    }

    TempFolder temp;
};

TEST_F (CanvasBackgroundTest, PicturesAreDecodedFromTheFileAndPlacedByTheFitMode)
{
    canvas.setGridVisible (false);
    const auto square = writeImage ("square.png", 64, 64, juce::Colours::red);
    const auto wide = writeImage ("wide.jpg", 320, 90, juce::Colours::blue);

    const auto faceEdge = screenOf (0.02f, 0.5f, 0.0f);
    const auto faceCentre = screenOf (0.5f, 0.5f, 0.0f) + juce::Point<float> (0.0f, 150.0f);
    const auto snapshot = [this] { return canvas.createComponentSnapshot (canvas.getLocalBounds()); };

    // Stretch covers the face, Fit leaves bars beside a square picture.
    ASSERT_TRUE (showBackground (square, 0, 64));
    EXPECT_GT (pixelAt (snapshot(), faceEdge).getRed(), 200);
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundFitMode, 2, nullptr);
    EXPECT_EQ (pixelAt (snapshot(), faceEdge), canvasBackground);
    EXPECT_GT (pixelAt (snapshot(), faceCentre).getRed(), 200);
    EXPECT_EQ (pixelAt (snapshot(), { 4.0f, 4.0f }), canvasBackground) << "nothing outside the face";

    // An unknown fit mode fits; half opacity shows half the colour.
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundFitMode, 5, nullptr);
    EXPECT_EQ (pixelAt (snapshot(), faceEdge), canvasBackground);
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundOpacity, 0.5, nullptr);
    EXPECT_NEAR (pixelAt (snapshot(), faceCentre).getRed(), (255 + 26) / 2, 4);
    // A Space stored without an opacity (an older session) shows the half
    // opacity its "Opacity:" slider shows, not the picture at full strength.
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundOpacity, 1.0, nullptr);
    composition.getCurrentSpace().removeProperty (TreeKeys::backgroundOpacity, nullptr);
    EXPECT_NEAR (pixelAt (snapshot(), faceCentre).getRed(), (255 + 26) / 2, 4);

    // A JPEG on the back wall of the isometric view.
    ASSERT_TRUE (showBackground (wide, 0, 320));
    canvas.toggleViewMode();
    const auto wallCentre = canvas.getCamera().planeToScreen (projectIsometric (0.5f, 0.5f, 1.0f));
    EXPECT_GT (pixelAt (snapshot(), wallCentre).getBlue(), 200);
    EXPECT_EQ (pixelAt (snapshot(), canvas.getCamera().planeToScreen (projectIsometric (0.5f, 0.5f, 0.0f))), canvasBackground)
        << "the front wall stays clear";
}

// Switching between two Spaces whose pictures have the same size: the new
// picture may be decoded into the memory the old one left, and must still be
// the one shown, switch after switch, without a zoom or a resize.
TEST_F (CanvasBackgroundTest, ASpaceSwitchShowsTheNewSpacesPictureEvenInTheOldOnesMemory)
{
    canvas.setGridVisible (false);
    const auto red = writeImage ("red.png", 64, 64, juce::Colours::red);
    const auto blue = writeImage ("blue.png", 64, 64, juce::Colours::blue);
    composition.insertSpace (createDefaultSpace ("Blue", juce::Colours::grey), -1);

    for (const auto& [index, file] : { std::pair (0, red), std::pair (1, blue) })
    {
        auto space = composition.getSpace (index);
        space.setProperty (TreeKeys::backgroundFitMode, 0, nullptr);
        space.setProperty (TreeKeys::backgroundOpacity, 1.0, nullptr);
        space.setProperty (TreeKeys::backgroundImage, file.getFullPathName(), nullptr);
    }

    const auto faceCentre = screenOf (0.5f, 0.5f, 0.0f);

    for (int i = 0; i < 20; ++i)
    {
        const auto index = (i + 1) % 2;
        composition.setCurrentSpaceIndex (index);
        const auto expected = index == 0 ? juce::Colours::red : juce::Colours::blue;

        // The new picture is taken up by the canvas's ticks, with no paint in between.
        ASSERT_TRUE (runUntil (
            [&] { return canvas.getBackgroundImage().isValid() && canvas.getBackgroundImage().getPixelAt (1, 1) == expected; }))
            << "switch " << i;

        const auto shown = pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), faceCentre);
        EXPECT_EQ (shown, expected) << "switch " << i << " to Space " << index + 1;
    }
}

TEST_F (CanvasBackgroundTest, OutsizedOrUnreadablePicturesLeaveTheBackgroundPlain)
{
    // A PNG header announcing 30000 x 30000 pixels followed by junk.
    const auto huge = temp / "huge.png";
    {
        juce::MemoryOutputStream data;
        const juce::uint8 header[] = { 0x89, 'P', 'N', 'G',  0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0, 13, 'I', 'H', 'D',
                                       'R',  0,   0,   0x75, 0x30, 0,    0,    0x75, 0x30, 8, 6, 0,  0,   0 };
        data.write (header, sizeof (header));
        for (int i = 0; i < 1000; ++i)
            data.writeByte ((char) i);
        huge.replaceWithData (data.getData(), data.getDataSize());
    }

    juce::MemoryBlock headerOnly;
    huge.loadFileAsData (headerOnly);
    int width = 0, height = 0;
    ASSERT_TRUE (PictureFile::readDimensions (headerOnly, width, height));
    EXPECT_EQ (width, 30000);
    EXPECT_EQ (height, 30000);

    // A GIF whose image claims far more than its 16 x 16 screen.
    const auto gifBomb = temp / "bomb.gif";
    {
        const auto bytes = gifBytes (16, 16, 30000, 30000);
        ASSERT_TRUE (gifBomb.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto garbage = temp / "garbage.png";
    garbage.replaceWithText ("not a picture");
    // A 1 x 1 BMP: a format the canvas does not decode.
    const auto bmp = temp / "picture.bmp";
    {
        const juce::uint8 bytes[] = { 'B', 'M', 58,   0,    0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0,    0, 0, 1,    0,
                                      0,   0,   1,    0,    0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0,    0, 0, 0x13, 0x0b,
                                      0,   0,   0x13, 0x0b, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0xff, 0, 0 };
        bmp.replaceWithData (bytes, sizeof (bytes));
    }
    auto folder = temp / "folder.png";
    folder.createDirectory();
    const auto fifo = temp / "pipe.png";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { huge, gifBomb, garbage, bmp, folder, fifo, temp / "missing.png" })
    {
        juce::String whyNot;
        EXPECT_FALSE (PictureFile::load (file, whyNot).isValid()) << file.getFileName();
        EXPECT_TRUE (whyNot.isNotEmpty()) << file.getFileName();
    }

    // Through the canvas: the picture never appears and painting goes on.
    canvas.setGridVisible (false);
    EXPECT_FALSE (showBackground (huge, 0, 30000, 1000));
    EXPECT_FALSE (canvas.getBackgroundImage().isValid());
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundImage, gifBomb.getFullPathName(), nullptr);
    ASSERT_TRUE (runUntil ([&] { return canvas.getBackgroundProblem().startsWith ("bomb.gif"); }));
    EXPECT_TRUE (canvas.getBackgroundProblem().contains ("too large (30000 x 30000 pixels)")) << canvas.getBackgroundProblem();
    EXPECT_FALSE (canvas.getBackgroundImage().isValid());
    EXPECT_EQ (pixelAt (canvas.createComponentSnapshot (canvas.getLocalBounds()), screenOf (0.1f, 0.5f, 0.0f)).getRed(),
               canvasBackground.getRed());

    // A real JPEG's size is read from its frame header; a GIF's from its screen.
    juce::MemoryBlock jpeg;
    writeImage ("tall.jpg", 17, 33, juce::Colours::white).loadFileAsData (jpeg);
    ASSERT_TRUE (PictureFile::readDimensions (jpeg, width, height));
    EXPECT_EQ (width, 17);
    EXPECT_EQ (height, 33);

    const char gif[] = "GIF89a\x11\x00\x21\x00";
    ASSERT_TRUE (PictureFile::readDimensions (juce::MemoryBlock (gif, 10), width, height));
    EXPECT_EQ (width, 17);
    EXPECT_EQ (height, 33);
}

// A PNG cut short by a failed copy is refused in the loader; the canvas goes
// on, names the picture it could not show, and a good picture clears that.
TEST_F (CanvasBackgroundTest, ADamagedPngIsNamedInsteadOfShownAndTheCanvasGoesOn)
{
    canvas.setGridVisible (false);
    const auto good = temp / "good.png";
    {
        // Noise, so the pixels fill many compressed blocks.
        juce::Image noise (juce::Image::RGB, 400, 300, false);
        juce::Random random (3);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::FileOutputStream out (good);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (noise, out));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));
    const auto damaged = temp / "trunc.png";
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize() * 2 / 3));

    auto space = composition.getCurrentSpace();
    space.setProperty (TreeKeys::backgroundOpacity, 1.0, nullptr);
    space.setProperty (TreeKeys::backgroundImage, damaged.getFullPathName(), nullptr);

    ASSERT_TRUE (runUntil ([&] { return canvas.getBackgroundProblem().isNotEmpty(); })) << "the picture is read in the background";
    EXPECT_TRUE (canvas.getBackgroundProblem().startsWith ("trunc.png" + juce::String (SpatialCanvas::backgroundProblemText)))
        << canvas.getBackgroundProblem();
    EXPECT_FALSE (canvas.getBackgroundImage().isValid());

    // The note is drawn at the bottom left, in the secondary text colour.
    const auto shot = canvas.createComponentSnapshot (canvas.getLocalBounds());
    int lightest = 0;
    for (int y = shot.getHeight() - 30; y < shot.getHeight() - 8; ++y)
        for (int x = 12; x < 200; ++x)
            lightest = juce::jmax (lightest, (int) shot.getPixelAt (x, y).getRed());
    EXPECT_GT (lightest, 100) << "no note drawn";

    ASSERT_TRUE (showBackground (good, 0, 400));
    EXPECT_TRUE (canvas.getBackgroundProblem().isEmpty());
}
