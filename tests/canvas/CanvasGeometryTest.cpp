/*
 * Checks canvas geometry from the bottom up: world to plane projections, the camera from plane to
 * screen, then hit tests and mouse presses that rely on both. Expected numbers are written out
 * instead of being computed by the code under test. The plain tests use a camera alone, while the
 * CanvasFixture tests go through a whole canvas. Hit tests take plane coordinates and mouse events
 * take pixels, so a position must pass through the camera before it can be clicked.
 */
#include "CanvasFixture.h"

#include "canvas/CanvasPathRenderer.h"
#include "canvas/CanvasProjection.h"
#include "canvas/CanvasRenderer.h"
#include "model/ModelTypes.h"

namespace
{
struct ProjectionCase
{
    const char* name;
    juce::Point<float> actual;
    juce::Point<float> expected;
};

// Takes a plane point, not a world position. Inside a TEST_F the fixture's own screenOf hides this
// one.
juce::Point<float> screenOf (const CanvasCamera& camera, juce::Point<float> plane) { return camera.planeToScreen (plane); }

// A failure is reported at these lines and not at the caller, so what has to name the case.
void expectPoint (juce::Point<float> actual, juce::Point<float> expected, float tolerance, const char* what)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR (actual.y, expected.y, tolerance) << what;
}
} // namespace

TEST (CanvasProjection, KnownPointsLandWhereTheCubeIsDrawn)
{
    // The front view maps x to (x - 0.5) * 1422.22 and y to (0.5 - y) * 800, so up is negative.
    // The isometric view gives (x + z - 1) * 800 across and (x - z - y) * 400 down: the top back
    // corner 0, 1, 1 lands at 0, -800.
    const ProjectionCase cases[] = {
        { "front centre", projectFront (0.5f, 0.5f), { 0.0f, 0.0f } },
        { "front top-left", projectFront (0.0f, 1.0f), { -711.11115f, -400.0f } },
        { "front bottom-right", projectFront (1.0f, 0.0f), { 711.11115f, 400.0f } },
        { "floor centre", projectIsometric (0.5f, 0.0f, 0.5f), { 0.0f, 0.0f } },
        { "cube centre", projectIsometric (0.5f, 0.5f, 0.5f), { 0.0f, -200.0f } },
        { "floor X0 Z0", projectIsometricGround (0.0f, 0.0f), { -800.0f, 0.0f } },
        { "floor X1 Z0", projectIsometricGround (1.0f, 0.0f), { 0.0f, 400.0f } },
        { "floor X1 Z1", projectIsometricGround (1.0f, 1.0f), { 800.0f, 0.0f } },
        { "floor X0 Z1", projectIsometricGround (0.0f, 1.0f), { 0.0f, -400.0f } },
        { "top back corner", projectIsometric (0.0f, 1.0f, 1.0f), { 0.0f, -800.0f } },
    };

    for (const auto& c : cases)
        expectPoint (c.actual, c.expected, 0.001f, c.name);
}

TEST (CanvasProjection, UnprojectionsReturnTheWorldPosition)
{
    // w stands for y in the front view and for z on the floor. Each inverse returns two
    // coordinates only, since the third is lost in the projection.
    for (const auto x : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
        for (const auto w : { 0.0f, 0.29f, 0.5f, 0.91f, 1.0f })
        {
            expectPoint (unprojectFront (projectFront (x, w)), { x, w }, 1.0e-6f, "front");
            expectPoint (unprojectIsometricGround (projectIsometricGround (x, w)), { x, w }, 1.0e-6f, "floor");
        }

    // Outside the cube the inverse leaves the range; callers clamp.
    EXPECT_GT (unprojectFront ({ 2000.0f, 0.0f }).x, 1.0f);
    // On the floor this plane point means x + z = -1.5 and x = z, so x comes out as -0.75.
    EXPECT_LT (unprojectIsometricGround ({ -2000.0f, 0.0f }).x, 0.0f);
}

TEST (CanvasCamera, FitsEachViewAndIgnoresAnEmptySize)
{
    struct FitCase
    {
        float width, height;
        CanvasViewMode view;
        float zoom, offsetX, offsetY;
    };

    // The tighter side decides the zoom. Front fits 1422.22 x 800 with a factor of 0.95: 2000 x
    // 400 gives 0.95 * 400 / 800 = 0.475. Isometric fits 1600 x 1200 with 0.9: 800 x 1200 gives
    // 0.9 * 800 / 1600 = 0.45. The drawn cube reaches from -800 to 400 in plane y, so its middle
    // is at -200 and offsetY adds 200 * zoom to half the height: 600 + 90 = 690.
    const FitCase cases[] = {
        { 1280.0f, 720.0f, CanvasViewMode::Front, 0.855f, 640.0f, 360.0f },
        { 1600.0f, 1200.0f, CanvasViewMode::Isometric, 0.9f, 800.0f, 780.0f },
        { 2000.0f, 400.0f, CanvasViewMode::Front, 0.475f, 1000.0f, 200.0f },
        { 800.0f, 1200.0f, CanvasViewMode::Isometric, 0.45f, 400.0f, 690.0f },
    };

    for (const auto& c : cases)
    {
        CanvasCamera camera;
        camera.fit (c.width, c.height, c.view);
        EXPECT_NEAR (camera.zoom, c.zoom, 1.0e-5f) << c.width << " x " << c.height;
        EXPECT_NEAR (camera.offsetX, c.offsetX, 1.0e-3f);
        EXPECT_NEAR (camera.offsetY, c.offsetY, 1.0e-3f);
    }

    CanvasCamera camera;
    camera.fit (1280.0f, 720.0f, CanvasViewMode::Front);
    // A zoom of 0 could not be inverted, so a size that is not positive must leave the camera as
    // it was. Asking for the other view makes a fit that was wrongly applied show up in the zoom.
    for (const auto& [w, h] : { std::pair{ 0.0f, 720.0f }, std::pair{ 1280.0f, 0.0f }, std::pair{ -5.0f, -5.0f } })
    {
        camera.fit (w, h, CanvasViewMode::Isometric);
        EXPECT_FLOAT_EQ (camera.zoom, 0.855f);
        EXPECT_FLOAT_EQ (camera.offsetX, 640.0f);
    }

    const auto screen = camera.planeToScreen ({ 100.0f, -50.0f });
    expectPoint (camera.screenToPlane (screen), { 100.0f, -50.0f }, 1.0e-3f, "screen round trip");
    auto x = 3.0f, y = 4.0f;
    // transformPoint changes x and y in place, so the inverse below starts from this result and
    // must bring back 3, 4.
    camera.getTransform().transformPoint (x, y);
    expectPoint ({ x, y }, screenOf (camera, { 3.0f, 4.0f }), 1.0e-3f, "transform");
    camera.getInverseTransform().transformPoint (x, y);
    expectPoint ({ x, y }, { 3.0f, 4.0f }, 1.0e-3f, "transform round trip");
}

TEST (CanvasCamera, ZoomStopsAtItsLimitsAndKeepsTheOrigin)
{
    CanvasCamera camera;
    camera.offsetX = 320.0f;
    camera.offsetY = 240.0f;

    // Eight steps are the first to pass the upper limit from a zoom of 1: 1.25^7 is about 4.77 and
    // 1.25^8 about 5.96, cut to 5.
    for (int i = 0; i < 8; ++i)
        camera.zoomBy (1.25f);
    EXPECT_FLOAT_EQ (camera.zoom, 5.0f);
    EXPECT_FLOAT_EQ (camera.offsetX, 320.0f);
    EXPECT_FLOAT_EQ (camera.offsetY, 240.0f);

    camera.zoom = 1.0f;
    // Likewise downwards: 0.8^10 is about 0.107 and 0.8^11 about 0.086, held at 0.1.
    for (int i = 0; i < 11; ++i)
        camera.zoomBy (0.8f);
    EXPECT_FLOAT_EQ (camera.zoom, 0.1f);
}

TEST_F (CanvasFixture, EachViewKeepsItsOwnCameraUntilTheWindowIsResized)
{
    EXPECT_EQ (canvas.getViewMode(), CanvasViewMode::Front);
    EXPECT_NEAR (canvas.getCamera().zoom, 0.855f, 1.0e-5f);

    canvas.zoomIn();
    canvas.zoomIn();
    const auto zoomedFront = canvas.getCamera().zoom;
    // Two steps of 1.25 multiply the fitted zoom by 1.5625.
    EXPECT_NEAR (zoomedFront, 0.855f * 1.5625f, 1.0e-4f);

    // The first switch into the isometric view fits it.
    canvas.toggleViewMode();
    EXPECT_EQ (canvas.getViewMode(), CanvasViewMode::Isometric);
    // Height is the tighter side here: 0.9 * 720 / 1200 = 0.54, and 200 * 0.54 gives the 108 added
    // to offsetY below.
    EXPECT_NEAR (canvas.getCamera().zoom, 0.54f, 1.0e-5f);
    EXPECT_NEAR (canvas.getCamera().offsetY, 360.0f + 108.0f, 1.0e-3f);
    canvas.zoomOut();

    canvas.toggleViewMode();
    // Coming back must not fit again, or the zoom would be 0.855.
    EXPECT_FLOAT_EQ (canvas.getCamera().zoom, zoomedFront);

    canvas.toggleViewMode();
    EXPECT_NEAR (canvas.getCamera().zoom, 0.54f * 0.8f, 1.0e-5f);

    // A resize refits the view being shown.
    canvas.toggleViewMode();
    canvas.setSize (1600, 900);
    // The zoomed front camera is replaced: 0.95 * 900 / 800 is about 1.069, where keeping it would
    // leave about 1.336.
    EXPECT_NEAR (canvas.getCamera().zoom, 0.95f * 900.0f / 800.0f, 1.0e-4f);
    canvas.fitToWindow();
    EXPECT_NEAR (canvas.getCamera().offsetX, 800.0f, 1.0e-3f);
}

TEST_F (CanvasFixture, ObjectHitRadiusFollowsDepthInFrontAndIsFixedInIsometric)
{
    struct HitCase
    {
        CanvasViewMode view;
        float z, radius;
    };

    // Radii are in plane units, before the camera's zoom. In front, an object at z 0 has a far
    // larger target than one at z 1.
    const HitCase cases[] = {
        { CanvasViewMode::Front, 0.0f, 90.0f },
        { CanvasViewMode::Front, 1.0f, 12.0f },
        { CanvasViewMode::Isometric, 0.5f, 30.0f },
    };

    for (const auto& c : cases)
    {
        objects().removeAllChildren (nullptr);
        const auto uuid = addObject (0, 0.5f, 0.5f, c.z)[TreeKeys::uuid].toString();
        // The Path is added after the object with a point on the same spot, so a hit test that did
        // not skip paths could return it instead.
        addPath ({ { 0.5f, 0.5f, c.z } });
        const auto centre = CanvasRenderer::project ({ 0.5f, 0.5f, c.z }, c.view);

        const auto hitAt = [&] (float dx)
        { return CanvasRenderer::hitTestObjects (centre + juce::Point<float> (dx, 0.0f), {}, objects(), c.view, nullptr); };

        // The checks sit 0.05 plane units to either side of the edge, which pins the radius to
        // within 0.1.
        EXPECT_EQ (hitAt (c.radius - 0.05f), uuid) << "just inside " << c.radius;
        EXPECT_EQ (hitAt (0.0f), uuid) << "the Path at the same place is never hit as an object";
        EXPECT_TRUE (hitAt (c.radius + 0.05f).isEmpty()) << "just outside " << c.radius;
    }
}

// Where bodies overlap, a press takes the object whose centre is nearest,
// whichever is painted on top; at equal distances the earlier child wins.
TEST_F (CanvasFixture, ThePressTakesTheObjectWithTheNearestCentre)
{
    struct Case
    {
        const char* name;
        CanvasViewMode view;
        CanvasRenderer::Position first, second, pressedAt;
        bool expectFirst;
    };

    // The presses are placed so that both objects are within reach and only distance decides. In
    // front, x 0.31 is about 14 plane units from the first centre and 28 from the second. In
    // isometric, the first press is 12 below the first centre and 28 above the second, both inside
    // the radius of 30.
    const Case cases[] = {
        { "front, nearer the first child",
          CanvasViewMode::Front,
          { 0.3f, 0.5f, 0.5f },
          { 0.33f, 0.5f, 0.5f },
          { 0.31f, 0.5f, 0.5f },
          true },
        { "front, nearer the second child",
          CanvasViewMode::Front,
          { 0.3f, 0.5f, 0.5f },
          { 0.33f, 0.5f, 0.5f },
          { 0.32f, 0.5f, 0.5f },
          false },
        // The second is painted over the first here (larger x - z).
        { "isometric, nearer the one painted below",
          CanvasViewMode::Isometric,
          { 0.5f, 0.0f, 0.5f },
          { 0.55f, 0.0f, 0.45f },
          { 0.515f, 0.0f, 0.485f },
          true },
        { "isometric, nearer the one painted on top",
          CanvasViewMode::Isometric,
          { 0.5f, 0.0f, 0.5f },
          { 0.55f, 0.0f, 0.45f },
          { 0.535f, 0.0f, 0.465f },
          false },
        { "front, both at one place",
          CanvasViewMode::Front,
          { 0.6f, 0.4f, 0.2f },
          { 0.6f, 0.4f, 0.2f },
          { 0.61f, 0.4f, 0.2f },
          true },
        { "isometric, both at one place",
          CanvasViewMode::Isometric,
          { 0.6f, 0.4f, 0.2f },
          { 0.6f, 0.4f, 0.2f },
          { 0.6f, 0.4f, 0.21f },
          true },
    };

    for (const auto& c : cases)
    {
        objects().removeAllChildren (nullptr);
        // Without this, a click that hits nothing could leave the selection of the case before.
        canvas.selectionManager.clear();

        // The canvas is shared by all cases and can only toggle, so it switches just when the view
        // differs.
        if (canvas.getViewMode() != c.view)
            canvas.toggleViewMode();

        const auto first = addObject (0, c.first.x, c.first.y, c.first.z)[TreeKeys::uuid].toString();
        const auto second = addObject (1, c.second.x, c.second.y, c.second.z)[TreeKeys::uuid].toString();
        const auto expected = c.expectFirst ? first : second;

        const auto plane = CanvasRenderer::project (c.pressedAt, c.view);
        EXPECT_EQ (CanvasRenderer::hitTestObjects (plane, {}, objects(), c.view, nullptr), expected) << c.name;

        // The same through a click on the fitted canvas.
        click (screenOf (c.pressedAt.x, c.pressedAt.y, c.pressedAt.z));
        // Joining the list also catches a press that selects both objects: two uuids with a space
        // between them equal neither one.
        EXPECT_EQ (selected().joinIntoString (" "), expected) << c.name;
    }
}

TEST_F (CanvasFixture, PathPointsAreNumberedInTheOrderTheyAreDrawn)
{
    // Indices out of child order, as a document edited elsewhere may hold:
    // the point with index 1 is the third child but the second point drawn.
    auto path = addPath ({ { 0.1f, 0.1f, 0.5f }, { 0.9f, 0.1f, 0.5f }, { 0.5f, 0.9f, 0.5f } }, { 0, 2, 1 });
    const auto uuid = path[TreeKeys::uuid].toString();
    canvas.selectionManager.selectOnly (uuid);

    const auto hit = CanvasPathRenderer::hitTestPaths (projectFront (0.5f, 0.9f), {}, objects(), CanvasViewMode::Front,
                                                       canvas.selectionManager);
    EXPECT_EQ (hit.uuid, uuid);
    // The number is the place in drawing order; the child number would be 2.
    EXPECT_EQ (hit.point, 1);

    // A segment between consecutive points in index order is hit; the line
    // from the first child to the second exists only in child order.
    EXPECT_EQ (CanvasPathRenderer::hitTestPaths (projectFront (0.3f, 0.5f), {}, objects(), CanvasViewMode::Front,
                                                 canvas.selectionManager)
                   .uuid,
               uuid);
    // This spot is also the middle of a line from the last drawn point back to the first, so the
    // check shows that the path is not closed.
    EXPECT_TRUE (CanvasPathRenderer::hitTestPaths (projectFront (0.5f, 0.1f), {}, objects(), CanvasViewMode::Front,
                                                   canvas.selectionManager)
                     .uuid.isEmpty());

    // Dragging that point moves the third child, the one the press found.
    const auto start = screenOf (0.5f, 0.9f, 0.5f);
    // One world unit of y is 800 * 0.855 = 684 pixels, so 72 pixels down lowers y by about 0.105,
    // from 0.9 to 0.795.
    drag (start, { start + juce::Point<float> (0.0f, 72.0f) });
    EXPECT_NEAR (get (path.getChild (2), TreeKeys::posY), 0.795, 0.01);
    // Child 1 must stay put; it would move if the point number were used as a child number.
    EXPECT_NEAR (get (path.getChild (1), TreeKeys::posY), 0.1, 1.0e-6);
    EXPECT_EQ (canvas.selectionManager.getSelectedPathPoint(), 1);
}
