#pragma once

#include "canvas/CanvasCamera.h"
#include "canvas/CanvasChangeTracker.h"
#include "canvas/CanvasCommands.h"
#include "canvas/CanvasIconButton.h"
#include "canvas/CanvasImageLoader.h"
#include "canvas/CanvasPointerEditor.h"
#include "canvas/CanvasSpriteCache.h"
#include "canvas/CanvasStaticLayer.h"
#include "canvas/CanvasViewToggleButton.h"
#include "model/SelectionManager.h"
#include "model/SelectionPruner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Composition;
class EngineReadouts;
class SessionManager;

// The central editing surface: the objects and paths of the current Space in
// the front or the isometric view. The mouse adds, selects, drags and deletes
// objects and path points; audio files and session folders can be dropped
// on it. It keeps no copy of the document: every action reads the current
// Space afresh. It owns the program's one SelectionManager.
//
// Object and path-point drags write positions without the undo manager, so a
// drag makes no undo step; adding and deleting are named undo transactions.
// Engine read-outs (modulated positions, levels, playheads) are polled 60
// times a second without the engine's lock. On screen the ticks are paced by
// the display's refreshes, so that what a tick finds is painted in the same
// refresh; a timer ticks while no refresh arrives. A tick in which nothing
// visible changed paints nothing; otherwise it repaints the areas of the objects
// that changed, or everything when the document, the selection or the view
// changed. The background colour, picture and grid are drawn once into a
// layer of their own and copied under each frame. In a window the canvas
// keeps the frame it drew: an area the window system asks for again (a menu
// closed over it, the window uncovered) is copied from it, not drawn again.
class SpatialCanvas
    : public juce::Component
    , private juce::Timer
    , public juce::FileDragAndDropTarget
    , public CanvasCommands
{
public:
    // Shows the "Add" menu and reports the chosen id (0 when dismissed). Tests
    // replace it; the program shows a real pop-up menu at the mouse.
    using MenuLauncher = std::function<void (const juce::PopupMenu& menu, std::function<void (int)> onChosen)>;

    enum AddMenuId
    {
        addWaveLooper = 1,
        addStepSequencer = 2,
        addGrainCloud = 3,
        addPath = 4
    };

    // The engine's read-outs and the session manager may be absent (then
    // positions come from the document, and a dropped session folder is ignored).
    SpatialCanvas (Composition& composition, const EngineReadouts* engine, SessionManager* sessionManager);
    ~SpatialCanvas() override;

    // The program's one selection; the toolbar and the inspector are given it.
    SelectionManager selectionManager;
    SelectionManager& getSelectionManager() noexcept { return selectionManager; }

    //==============================================================================
    void zoomIn() override;
    void zoomOut() override;
    void fitToWindow() override;
    void toggleViewMode();
    // What one tick of the canvas's timer does: takes up a new background
    // picture, and asks for a repaint of what changed since the last tick.
    // Returns that area (empty when nothing visible changed).
    juce::Rectangle<int> updateFrame();
    void saveViewCamera();
    void restoreViewCamera();
    void setGridVisible (bool shouldBeVisible) override;
    bool isGridVisible() const noexcept { return gridVisible; }
    void deleteSelectedObjects() override;

    CanvasViewMode getViewMode() const noexcept { return viewMode; }
    const CanvasCamera& getCamera() const noexcept { return camera; }

    // Adds the menu's choice at a point in canvas pixels.
    void addObjectFromMenu (int menuId, juce::Point<float> clickPosition);
    // Writes a dragged object's two view coordinates without undo.
    void setObjectPosition2D (const juce::String& uuid, float a, float b);
    void setObjectPosition2D (juce::ValueTree object, float a, float b);
    // Objects (Paths included) whose centres lie in a rectangle of canvas pixels.
    juce::StringArray getObjectsInRect (juce::Rectangle<float> area) const;

    void setMenuLauncher (MenuLauncher launcher) { menuLauncher = std::move (launcher); }

    // The background picture now shown (null when none), for tests.
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }
    // The note shown in place of a background picture that could not be read
    // (empty when there is none): its file name and why.
    const juce::String& getBackgroundProblem() const noexcept { return backgroundProblem; }

    // Canvas pixels drawn into the frame so far; an area a window only shows again is not counted.
    juce::int64 getPixelsDrawn() const noexcept { return pixelsDrawn; }

    static constexpr const char* backgroundProblemText = " could not be shown as the background: ";

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    struct SavedCamera
    {
        CanvasCamera camera;
        bool valid = false;
    };

    void timerCallback() override;
    // The window's display refreshed: ticks when a tick is due.
    void displayRefreshed();
    bool refreshesArrive() const;
    void setTickRate (bool busy);
    // Asks for the whole canvas, or an area of it, to be drawn again into the frame.
    void redraw();
    void redraw (juce::Rectangle<int> area);
    // Draws an area of the canvas into the frame image.
    void drawIntoFrame (juce::Rectangle<int> area);
    void paintCanvas (juce::Graphics& g, bool withStaticLayer);
    void paintStaticLayer (juce::Graphics& g);
    CanvasStaticLayer::Look staticLook() const;
    void showPicture (const juce::Image& image);
    // The background picture's opacity; a Space that stores none shows the
    // table's value, as its "Opacity:" slider does.
    static float backgroundOpacityOf (const juce::ValueTree& space);

    juce::ValueTree getObjects() const;
    juce::Point<float> toPlane (juce::Point<float> screen) const;
    // The mouse's world pair for the view: (X, Y) in front, (X, Z) in isometric.
    juce::Point<float> unproject (juce::Point<float> screen) const;
    juce::Point<float> unprojectClamped (juce::Point<float> screen) const;
    const juce::Identifier& secondKey() const;
    SavedCamera& savedCameraFor (CanvasViewMode mode);
    void showAddMenu (juce::Point<float> position);
    static float clamp01 (float value);
    static juce::ValueTree findObject (const juce::ValueTree& objects, const juce::String& uuid);

    Composition& composition;
    const EngineReadouts* engine;
    SessionManager* sessionManager;
    // Objects that leave the current Space leave the selection too.
    SelectionPruner selectionPruner{ composition, selectionManager };

    CanvasCamera camera;
    CanvasViewMode viewMode = CanvasViewMode::Front;
    SavedCamera savedIsometric, savedFront;
    bool gridVisible = true;

    // The mouse's selecting, dragging and path-point editing.
    friend class CanvasPointerEditor;
    CanvasPointerEditor pointer{ *this };

    juce::Image backgroundImage;
    // Counts the pictures taken, so that the static layer knows each new one.
    juce::uint64 pictureNumber = 0;
    juce::String backgroundPath;
    juce::String backgroundProblem;
    CanvasImageLoader imageLoader;
    CanvasSpriteCache sprites;
    CanvasStaticLayer staticLayer;
    CanvasChangeTracker changes;
    // Ticks in a row that found nothing to paint; after a while the canvas
    // looks less often, until something changes again.
    int idleTicks = 0;
    // How long painting and working out what to paint have lately taken, smoothed.
    double paintMilliseconds = 0.0, tickMilliseconds = 0.0;
    // The pace of the ticks; when the last tick and the last display refresh
    // came, and when the next tick is due.
    int tickIntervalMs = 0;
    double lastTickMs = 0.0, lastRefreshMs = -1.0e9, nextTickMs = 0.0;
    // The time between refreshes, smoothed: 10 to 17 ms, and not exactly kept.
    double refreshPeriodMs = 1000.0 / frameRateHz;
    juce::Image frame;
    // Areas of the frame that no longer show the canvas as it is.
    juce::RectangleList<int> stale;
    // The last paint drew a rubber band.
    bool rubberBandShown = false;
    juce::int64 pixelsDrawn = 0;

    CanvasViewToggleButton viewToggle;
    CanvasIconButton zoomInButton{ 0, "zoomIn" }, zoomOutButton{ 1, "zoomOut" }, fitButton{ 2, "fit" };

    MenuLauncher menuLauncher;

    // Last, so that no refresh arrives while the canvas is built or taken down.
    juce::VBlankAttachment refreshes{ this, [this] { displayRefreshed(); } };

    static constexpr float problemFontHeight = 13.0f;
    static constexpr int frameRateHz = 60;
    static constexpr int idleFrameRateHz = 10;
    static constexpr int ticksBeforeIdle = 30;
    // The timer ticks again when no refresh came for this long (a window that
    // is gone from the screen, or a canvas on no window).
    static constexpr double refreshesStopMs = 100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpatialCanvas)
};
