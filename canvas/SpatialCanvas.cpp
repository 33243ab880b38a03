/*
 * Draws the current Space and turns menu choices, keys and dropped files into changes of its tree.
 * Ticks come from display refreshes, or from a timer while none arrive, and both lead to
 * updateFrame, which gets the changed area from the tracker and hands it to redraw. That marks the
 * area stale and requests a repaint, and paint then renders the stale part into a kept frame image
 * and copies the frame to the screen. The time measured in both stages feeds setTickRate, which
 * sets the pace of later ticks. Input runs the other way, from canvas pixels through the camera to
 * world coordinates.
 */
#include "canvas/SpatialCanvas.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/engine/EngineReadouts.h"
#include "canvas/CanvasBackground.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/CanvasProjection.h"
#include "canvas/CanvasRenderer.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/FileKind.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SessionManager.h"
#include "model/SoundParameters.h"
#include "model/Space.h"
#include "model/TreeKeys.h"

namespace
{
const juce::Colour backgroundColour{ KivrenLookAndFeel::sunkenBackground };
const juce::String audioExtensions{ "wav;aif;aiff;mp3;flac;ogg" };

// The extension is compared first, so the file system is not asked about files of other kinds.
bool isAudioFile (const juce::File& file) { return file.hasFileExtension (audioExtensions) && FileKind::isRegularFile (file); }

bool isSessionFolder (const juce::File& file) { return file.hasFileExtension ("kivren") && file.isDirectory(); }

} // namespace

float SpatialCanvas::clamp01 (float value) { return juce::jlimit (0.0f, 1.0f, value); }

juce::ValueTree SpatialCanvas::findObject (const juce::ValueTree& objects, const juce::String& uuid)
{
    // A missing property reads as an empty string, so without this test an empty uuid would match
    // an object that has no uuid.
    if (uuid.isEmpty())
        return {};

    for (const auto& child : objects)
        if (child.hasType (TreeKeys::spaceObject) && child[TreeKeys::uuid].toString() == uuid)
            return child;

    return {};
}

SpatialCanvas::SpatialCanvas (Composition& compositionToUse, const EngineReadouts* engineToUse, SessionManager* sessions)
    : composition (compositionToUse)
    , engine (engineToUse)
    , sessionManager (sessions)
    , changes (compositionToUse, selectionManager, engineToUse)
{
    // An opaque component promises to cover its whole area. The background fill in
    // paintStaticLayer keeps that promise.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    viewToggle.setComponentID ("viewToggle");
    zoomInButton.setTooltip ("Zoom In");
    zoomOutButton.setTooltip ("Zoom Out");
    fitButton.setTooltip ("Fit to Window");

    for (auto* button : std::initializer_list<juce::Button*>{ &viewToggle, &zoomInButton, &zoomOutButton, &fitButton })
        addAndMakeVisible (button);

    viewToggle.onClick = [this] { toggleViewMode(); };
    zoomInButton.onClick = [this] { zoomIn(); };
    zoomOutButton.onClick = [this] { zoomOut(); };
    fitButton.onClick = [this] { fitToWindow(); };

    menuLauncher = [this] (const juce::PopupMenu& menu, std::function<void (int)> onChosen)
    {
        // Showing a menu is not a const operation, so a copy is shown. The call returns before the
        // user chooses, which is why onChosen is moved into the callback.
        auto shown = menu;
        shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                             [onChosen = std::move (onChosen)] (int result) { onChosen (result); });
    };

    // A reported change brings back the busy pace at once, so an idle canvas does not wait for its
    // next slow look.
    changes.onChange = [this] { setTickRate (true); };
    setTickRate (true);
}

// Chooses the milliseconds between ticks from the smoothed costs. With 20 ms of painting and 5 ms
// of ticking, the busy pace is 50 ms, while a drag stays at 16. When idle, the same 5 ms of
// ticking gives 25, which the floor raises to 100.
void SpatialCanvas::setTickRate (bool busy)
{
    // Ticking and painting take at most about half of the message thread, and
    // an idle canvas's looks a fifth of it, so that even a very large Space
    // leaves menus and keys answering at once. A drag is the exception: the
    // hand waits for nothing but the dragged object, so it is shown at every
    // refresh.
    const auto interval =
        busy ? (pointer.isDragging()
                    ? 1000 / frameRateHz
                    : juce::jmax (1000 / frameRateHz, juce::roundToInt (2.0 * (paintMilliseconds + tickMilliseconds))))
             : juce::jmax (1000 / idleFrameRateHz, juce::roundToInt (5.0 * tickMilliseconds));
    // Going idle again then takes a full run of empty ticks, counted from here.
    if (busy)
        idleTicks = 0;

    // A faster pace takes effect at once.
    if (interval < tickIntervalMs)
        nextTickMs = juce::jmin (nextTickMs, lastTickMs + interval);
    // Stored after the comparison above, which needs the old interval to tell whether the pace
    // became faster.
    tickIntervalMs = interval;

    // startTimer restarts the countdown even when the interval is the same. Since ticks call this
    // method often, an unchanged timer is left running.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

// The last refresh starts far in the past, so this is false until the first refresh comes and the
// timer does the ticking until then.
bool SpatialCanvas::refreshesArrive() const { return juce::Time::getMillisecondCounterHiRes() - lastRefreshMs < refreshesStopMs; }

void SpatialCanvas::displayRefreshed()
{
    // The window paints what was asked for right after this call, so a tick
    // made here is on the screen in this refresh rather than the next.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A gap of 100 ms or more is a pause, not a refresh period, and stays out of the average. This
    // must read the previous time before it is overwritten below.
    if (now - lastRefreshMs < refreshesStopMs)
        refreshPeriodMs = 0.9 * refreshPeriodMs + 0.1 * (now - lastRefreshMs);
    lastRefreshMs = now;

    // The refresh nearest the next tick's time makes it. The times advance by
    // the interval, not from the refresh, so that refreshes that come faster
    // than the ticks give the ticks' rate on average; a tick made late moves
    // the next one by no more than a refresh.
    if (now + 0.5 * refreshPeriodMs < nextTickMs)
        return;

    // With an interval of 33, a period of 16 and a tick due at 1000, a refresh at 1005 makes the
    // next one due at 1033. A refresh as late as 1100 makes it 1117 instead, so missed ticks are
    // not caught up in a burst.
    nextTickMs = juce::jmax (nextTickMs + tickIntervalMs, now + tickIntervalMs - refreshPeriodMs);
    // Comes after the new due time is set, because updateFrame may choose a shorter interval and
    // pull that time closer.
    updateFrame();
}

SpatialCanvas::~SpatialCanvas()
{
    // The callback goes first: it calls setTickRate, which could start the timer again after it
    // was stopped.
    changes.onChange = nullptr;
    stopTimer();
}

//==============================================================================
void SpatialCanvas::zoomIn()
{
    camera.zoomBy (1.25f);
    redraw();
}

void SpatialCanvas::zoomOut()
{
    // The reciprocal of the factor in zoomIn: 1.25 times 0.8 is 1.
    camera.zoomBy (0.8f);
    redraw();
}

void SpatialCanvas::fitToWindow()
{
    camera.fit ((float) getWidth(), (float) getHeight(), viewMode);
    redraw();
}

void SpatialCanvas::toggleViewMode()
{
    // The order matters: saving files the camera under the view being left, and restoring looks it
    // up under the view being entered, so viewMode has to change between the two.
    saveViewCamera();
    viewMode = viewMode == CanvasViewMode::Front ? CanvasViewMode::Isometric : CanvasViewMode::Front;
    viewToggle.setViewMode (viewMode);
    restoreViewCamera();
    redraw();
}

SpatialCanvas::SavedCamera& SpatialCanvas::savedCameraFor (CanvasViewMode mode)
{
    // Returns a reference to the member itself, so saveViewCamera writes straight into the slot of
    // that view.
    return mode == CanvasViewMode::Front ? savedFront : savedIsometric;
}

void SpatialCanvas::saveViewCamera()
{
    auto& saved = savedCameraFor (viewMode);
    saved.camera = camera;
    saved.valid = true;
}

void SpatialCanvas::restoreViewCamera()
{
    const auto& saved = savedCameraFor (viewMode);

    // A view that was never saved has no useful camera yet and is fitted to the window instead.
    if (saved.valid)
        camera = saved.camera;
    else
        camera.fit ((float) getWidth(), (float) getHeight(), viewMode);
}

void SpatialCanvas::setGridVisible (bool shouldBeVisible)
{
    gridVisible = shouldBeVisible;
    redraw();
}

//==============================================================================
juce::ValueTree SpatialCanvas::getObjects() const { return composition.getCurrentSpace().getChildWithName (TreeKeys::objects); }

juce::Point<float> SpatialCanvas::toPlane (juce::Point<float> screen) const { return camera.screenToPlane (screen); }

juce::Point<float> SpatialCanvas::unproject (juce::Point<float> screen) const
{
    const auto plane = toPlane (screen);
    return viewMode == CanvasViewMode::Front ? unprojectFront (plane) : unprojectIsometricGround (plane);
}

// Keeps new objects inside the unit range of the world: a point that maps to (1.3, -0.2) becomes
// (1, 0).
juce::Point<float> SpatialCanvas::unprojectClamped (juce::Point<float> screen) const
{
    const auto world = unproject (screen);
    return { clamp01 (world.x), clamp01 (world.y) };
}

// Names the property that goes with the second value of unproject. Both choose by viewMode and
// must agree, or a height would be written as a depth.
const juce::Identifier& SpatialCanvas::secondKey() const
{
    return viewMode == CanvasViewMode::Front ? TreeKeys::posY : TreeKeys::posZ;
}

void SpatialCanvas::setObjectPosition2D (const juce::String& uuid, float a, float b)
{
    setObjectPosition2D (findObject (getObjects(), uuid), a, b);
}

// Stores the values as given, without clamping, so the range is up to the caller. The coordinate
// that the current view does not show is left alone.
void SpatialCanvas::setObjectPosition2D (juce::ValueTree object, float a, float b)
{
    // Also covers the overload above when the uuid is no longer found in the current Space.
    if (!object.isValid())
        return;

    object.setProperty (TreeKeys::posX, (double) a, nullptr);
    object.setProperty (secondKey(), (double) b, nullptr);
}

juce::StringArray SpatialCanvas::getObjectsInRect (juce::Rectangle<float> area) const
{
    juce::StringArray inside;

    for (const auto& child : getObjects())
    {
        if (!child.hasType (TreeKeys::spaceObject))
            continue;

        // Takes the position from the tracker's shown state, the same state that paintCanvas hands
        // to the renderer, so the test matches what is drawn rather than the stored properties.
        const auto p = camera.planeToScreen (CanvasRenderer::project (changes.getShown().positionOf (child, engine), viewMode));

        // The left and top edges count as inside, the right and bottom ones do not: from 10 to 20,
        // a centre at 10 is in and one at 20 is out. A rectangle without width or height therefore
        // holds nothing.
        if (area.getX() <= p.x && p.x < area.getRight() && area.getY() <= p.y && p.y < area.getBottom())
            inside.add (child[TreeKeys::uuid].toString());
    }

    return inside;
}

//==============================================================================
void SpatialCanvas::redraw()
{
    stale = getLocalBounds();
    repaint();
}

void SpatialCanvas::redraw (juce::Rectangle<int> area)
{
    // Marking the area stale is as necessary as the repaint request. In a window, paint would
    // otherwise copy the old pixels from the frame.
    stale.add (area);
    repaint (area);
}

void SpatialCanvas::paint (juce::Graphics& g)
{
    // At one screen pixel per canvas pixel the canvas is drawn into its own
    // frame image, where the kept pictures of repeated shapes are blended
    // directly and only the area being repainted is drawn again; on a scaled
    // display it is drawn straight through the context.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || getWidth() <= 0 || getHeight() <= 0)
    {
        // With no frame image to blend into, the sprite cache is given null for this pass. The
        // static layer is painted along with the rest here.
        sprites.beginFrame (nullptr);
        paintCanvas (g, true);
        sprites.endFrame();
        return;
    }

    if (frame.getWidth() != getWidth() || frame.getHeight() != getHeight())
    {
        // The new image is not cleared, so its pixels are undefined until drawn. Marking the whole
        // canvas stale makes sure they are drawn before they are shown in a window.
        frame = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false, juce::SoftwareImageType());
        stale = getLocalBounds();
    }

    const auto area = g.getClipBounds().getIntersection (getLocalBounds());
    if (area.isEmpty())
        return;

    // In a window, the frame already shows whatever the canvas has not asked
    // to redraw: an area uncovered by a menu or another window, or a neighbour
    // repainted beside the canvas, is copied from it, not drawn again (a big
    // Space takes seconds to draw). A rubber band follows the mouse outside
    // the ticks, so while one is shown everything asked for is drawn. Off
    // screen (a snapshot) everything asked for is drawn.
    const auto inWindow = getPeer() != nullptr;
    // The exchange yields the state at the last paint and stores the present one. Testing both
    // below also redraws in the paint just after the band has gone, which wipes it off the frame.
    const auto showsRubberBand = std::exchange (rubberBandShown, selectionManager.isRubberBandActive());
    // The bounds of the stale list form one box around its parts, so two small areas in opposite
    // corners cause everything between them to be drawn, as far as the clip allows.
    const auto drawn = !inWindow || showsRubberBand || rubberBandShown ? area : stale.getBounds().getIntersection (area);

    if (!drawn.isEmpty())
    {
        // A window's frame drawn whole takes what the canvas shows now, so the
        // tick after it need not ask for the same again.
        if (inWindow && drawn == getLocalBounds() && changes.changesEverything())
            changes.takeChangedArea (drawn, camera, viewMode);

        drawIntoFrame (drawn);
    }

    // drawImageAt uses the context's current opacity, so it is set to full to keep the frame from
    // being blended.
    g.setOpacity (1.0f);
    g.drawImageAt (frame, 0, 0);
}

void SpatialCanvas::drawIntoFrame (juce::Rectangle<int> area)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // What lies outside the area stays in the list and waits for a later paint.
    stale.subtract (area);
    pixelsDrawn += (juce::int64) area.getWidth() * area.getHeight();
    // The copied background overwrites the old pixels, so this has to come before the objects are
    // painted. The lambda paints the layer when it has to be made anew.
    staticLayer.copyInto (frame, area, staticLook(), [this] (juce::Graphics& layer) { paintStaticLayer (layer); });

    {
        // The inner scope ends this context before paint copies the frame to the screen.
        juce::Graphics frameGraphics (frame);
        frameGraphics.reduceClipRegion (area);
        sprites.beginFrame (&frame, area);
        paintCanvas (frameGraphics, false);
        sprites.endFrame();
    }

    // Half of the old average and half of the new time: 10 ms followed by a paint of 30 ms gives
    // 20.
    paintMilliseconds = 0.5 * paintMilliseconds + 0.5 * (juce::Time::getMillisecondCounterHiRes() - started);
}

void SpatialCanvas::showPicture (const juce::Image& image)
{
    backgroundImage = image;
    // A new picture may be given the memory of the one it replaces, so it is
    // told apart by its number, never by where it lies.
    ++pictureNumber;
}

float SpatialCanvas::backgroundOpacityOf (const juce::ValueTree& space)
{
    const auto absent = SoundParameters::row (StoredValue::backgroundOpacity).shownWhenAbsent;
    return (float) (double) space.getProperty (TreeKeys::backgroundOpacity, absent);
}

// Collects whatever paintStaticLayer depends on. An input added there must be added here too, or
// the kept layer would go on showing the old state after it changes.
CanvasStaticLayer::Look SpatialCanvas::staticLook() const
{
    const auto space = composition.getCurrentSpace();
    CanvasStaticLayer::Look look;
    look.width = getWidth();
    look.height = getHeight();
    look.camera = camera;
    look.view = viewMode;
    look.grid = gridVisible;
    look.hasSpace = space.isValid();

    // Without a picture, its fit mode and opacity keep their defaults, so editing them does not
    // make the layer look different.
    if (space.isValid() && backgroundImage.isValid())
    {
        look.picture = pictureNumber;
        look.fitMode = (int) space[TreeKeys::backgroundFitMode];
        look.opacity = backgroundOpacityOf (space);
    }

    return look;
}

void SpatialCanvas::paintStaticLayer (juce::Graphics& g)
{
    // Covers every pixel first, since the picture need not fill the canvas.
    g.fillAll (backgroundColour);

    const auto space = composition.getCurrentSpace();

    if (space.isValid() && backgroundImage.isValid())
        CanvasBackground::draw (g, backgroundImage, camera, viewMode, (int) space[TreeKeys::backgroundFitMode],
                                backgroundOpacityOf (space));

    if (gridVisible)
        CanvasRenderer::drawGrid (g, camera, viewMode);
}

// Paints from back to front: the height plane lies below the objects, and the rubber band and the
// problem note lie above them. The frame path passes false because the static layer has already
// been copied in.
void SpatialCanvas::paintCanvas (juce::Graphics& g, bool withStaticLayer)
{
    if (withStaticLayer)
        paintStaticLayer (g);

    const auto space = composition.getCurrentSpace();
    const auto objects = space.getChildWithName (TreeKeys::objects);

    if (objects.isValid())
    {
        if (viewMode == CanvasViewMode::Isometric)
            CanvasOverlay::drawHeightPlane (g, camera, objects, selectionManager);

        CanvasRenderer::drawObjects (g, getLocalBounds(), camera, objects, selectionManager, viewMode, engine, &sprites,
                                     &changes.getShown());
    }

    if (selectionManager.isRubberBandActive())
        CanvasOverlay::drawRubberBand (g, selectionManager.getRubberBandRect());

    // A picture that could not be read is named, so the plain background
    // is not taken for a picture that was lost.
    if (space.isValid() && backgroundProblem.isNotEmpty())
    {
        g.setColour (juce::Colour (KivrenLookAndFeel::secondaryText));
        g.setFont (problemFontHeight);
        // The text ends 52 pixels from the right edge, clear of the button column that begins 40
        // pixels from it.
        g.drawFittedText (backgroundProblem, getLocalBounds().reduced (12, 10).withTrimmedRight (40),
                          juce::Justification::bottomLeft, 2);
    }
}

void SpatialCanvas::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // A resize fits the current view again and so replaces its zoom. The saved cameras keep their
    // values.
    camera.fit ((float) w, (float) h, viewMode);
    viewToggle.setBounds (w - 40, 8, 32, 32);
    // The three buttons are 28 high and 32 apart, which leaves gaps of 4 as they stack upwards
    // from the bottom.
    fitButton.setBounds (w - 38, h - 38, 28, 28);
    zoomOutButton.setBounds (w - 38, h - 70, 28, 28);
    zoomInButton.setBounds (w - 38, h - 102, 28, 28);
}

void SpatialCanvas::timerCallback()
{
    // While refreshes arrive they do the ticking, and a second tick from the timer would only
    // repeat the work.
    if (!refreshesArrive())
        updateFrame();
}

juce::Rectangle<int> SpatialCanvas::updateFrame()
{
    // Recorded before anything else because setTickRate, called at the end, measures a shortened
    // wait from this time.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    const auto space = composition.getCurrentSpace();

    if (space.isValid())
    {
        const auto path = space[TreeKeys::backgroundImage].toString();

        // Comparing the path on each tick picks up a change from any source, undo included.
        if (path != backgroundPath)
        {
            // Remembered before the request is made, so a picture that cannot be read is asked for
            // once and not again on every tick.
            backgroundPath = path;
            showPicture ({});
            backgroundProblem.clear();

            if (path.isNotEmpty())
            {
                // The reply may come after the canvas is gone, in which case this pointer reads as
                // null.
                juce::Component::SafePointer<SpatialCanvas> safeThis (this);
                imageLoader.request (path,
                                     [safeThis] (const juce::String& loadedPath, juce::Image image, const juce::String& whyNot)
                                     {
                                         // Drops a reply that was overtaken: if the path changed
                                         // from A to B while A was loading, A's picture must not
                                         // replace B's.
                                         if (safeThis == nullptr || safeThis->backgroundPath != loadedPath)
                                             return;

                                         safeThis->showPicture (image);
                                         safeThis->backgroundProblem = image.isValid() ? juce::String()
                                                                                       : juce::File (loadedPath).getFileName()
                                                                                             + backgroundProblemText + whyNot;
                                         // The picture changes here without a change to the tree,
                                         // so the redraw is requested directly.
                                         safeThis->redraw();
                                     });
            }
        }
    }

    const auto bounds = getLocalBounds();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto area = changes.takeChangedArea (bounds, camera, viewMode);
    // Times the search for changes alone. The cost of painting is measured separately in
    // drawIntoFrame.
    tickMilliseconds = 0.5 * tickMilliseconds + 0.5 * (juce::Time::getMillisecondCounterHiRes() - started);

    if (area == bounds)
        redraw();
    else if (!area.isEmpty())
        redraw (area);

    // Any change restores the busy pace and recomputes it from the latest costs. The first 29
    // empty ticks in a row leave the pace alone, and the 30th makes it idle.
    if (!area.isEmpty())
        setTickRate (true);
    else if (++idleTicks >= ticksBeforeIdle)
        setTickRate (false);

    return area;
}

//==============================================================================
void SpatialCanvas::mouseDown (const juce::MouseEvent& e) { pointer.mouseDown (e); }

void SpatialCanvas::mouseDrag (const juce::MouseEvent& e) { pointer.mouseDrag (e); }

void SpatialCanvas::mouseUp (const juce::MouseEvent& e) { pointer.mouseUp (e); }

void SpatialCanvas::mouseDoubleClick (const juce::MouseEvent& e) { pointer.mouseDoubleClick (e); }

//==============================================================================
void SpatialCanvas::showAddMenu (juce::Point<float> position)
{
    juce::PopupMenu add;
    add.addItem (addWaveLooper, "Wave Looper");
    add.addItem (addStepSequencer, "Step Sequencer");
    add.addItem (addGrainCloud, "Grain Cloud");
    add.addSeparator();
    add.addItem (addPath, "Path");

    juce::PopupMenu menu;
    menu.addSubMenu ("Add", add);

    // The menu can outlive the canvas, so the callback checks this pointer. The position is
    // captured as well, and the object lands where the menu was asked for, not where the choice
    // was clicked.
    juce::Component::SafePointer<SpatialCanvas> safeThis (this);
    menuLauncher (menu,
                  [safeThis, position] (int result)
                  {
                      if (safeThis != nullptr)
                          safeThis->addObjectFromMenu (result, position);
                  });
}

void SpatialCanvas::addObjectFromMenu (int menuId, juce::Point<float> clickPosition)
{
    juce::String name;
    auto type = ObjectType::WaveLooper;

    switch (menuId)
    {
        case addWaveLooper:
            name = "Wave Looper";
            type = ObjectType::WaveLooper;
            break;
        case addStepSequencer:
            name = "Step Seq";
            type = ObjectType::StepSequencer;
            break;
        case addGrainCloud:
            name = "Grain Cloud";
            type = ObjectType::Granular;
            break;
        case addPath:
            name = "Path";
            type = ObjectType::Path;
            break;
        // Includes 0, the result of a dismissed menu, so nothing is added then.
        default:
            return;
    }

    if (!composition.getCurrentSpace().isValid())
        return;

    const auto world = unprojectClamped (clickPosition);
    auto object = createDefaultSpaceObject (name, (int) type);
    // The object is not in the document yet, so its position needs no undo manager. Adding it
    // below is what enters the undo history, with the position already in place.
    object.setProperty (TreeKeys::posX, (double) world.x, nullptr);
    object.setProperty (secondKey(), (double) world.y, nullptr);

    const auto added =
        Space (composition.getCurrentSpace()).addNewObject (object, Space::addObjectTransaction, composition.getUndoManager());
    // If the add fails, the present selection is kept.
    if (added.isValid())
        selectionManager.selectOnly (added[TreeKeys::uuid].toString());
}

void SpatialCanvas::deleteSelectedObjects()
{
    // This must be a copy, since the selection is cleared before the uuids are used for the
    // removal.
    const auto uuids = selectionManager.getSelectedUuids();
    if (uuids.empty())
        return;

    // Listeners hear of the empty selection before anything disappears.
    selectionManager.clear();
    Space (composition.getCurrentSpace()).removeObjects (uuids, Space::deleteObjectsTransaction, composition.getUndoManager());
}

bool SpatialCanvas::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey)
    {
        deleteSelectedObjects();
        // The key counts as handled even when nothing was selected, so it is not passed on to a
        // parent component.
        return true;
    }

    return false;
}

//==============================================================================
bool SpatialCanvas::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag. filesDropped skips the unsuitable ones.
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (isAudioFile (file) || isSessionFolder (file))
            return true;
    }

    return false;
}

void SpatialCanvas::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Session folders are looked for before any object is added. One anywhere in the list takes
    // over the whole drop, even if audio files come before it.
    for (const auto& path : files)
    {
        const juce::File file (path);

        if (isSessionFolder (file))
        {
            if (sessionManager != nullptr)
                sessionManager->openSessionFolder (file, nullptr);
            return;
        }
    }

    if (!composition.getCurrentSpace().isValid())
        return;

    // The drop point is worked out once, so several audio files dropped together start at the same
    // position.
    const auto world = unprojectClamped ({ (float) x, (float) y });

    for (const auto& path : files)
    {
        const juce::File file (path);
        if (!isAudioFile (file))
            continue;

        auto object = createDefaultSpaceObject (file.getFileNameWithoutExtension(), (int) ObjectType::WaveLooper);
        object.setProperty (TreeKeys::posX, (double) world.x, nullptr);
        object.setProperty (secondKey(), (double) world.y, nullptr);
        // Set before the object is added, so undoing the add removes the object together with its
        // file.
        object.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);
        const auto added =
            Space (composition.getCurrentSpace()).addNewObject (object, "Drop Audio File", composition.getUndoManager());
        // Each successful add replaces the selection, which leaves the last added file selected.
        if (added.isValid())
            selectionManager.selectOnly (added[TreeKeys::uuid].toString());
    }
}
