#include "app/MainWindow.h"

MainWindow::MainWindow (const juce::String& applicationName, juce::AudioDeviceManager* devices, MainComponent::Services services)
    : juce::DocumentWindow (applicationName, juce::Colour (backgroundColour), juce::DocumentWindow::allButtons)
{
    mainComponent = std::make_unique<MainComponent> (devices, std::move (services));
    // Held here and shown as content the window does not own, so the window
    // never deletes it behind this member's back.
    setContentNonOwned (mainComponent.get(), true);
    setUsingNativeTitleBar (true);
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);
    setMenuBar (mainComponent.get());
    // When a closed dialog leaves no component in the window with keyboard
    // focus, keys arrive at the window itself: its shortcuts still work.
    addKeyListener (mainComponent->getCommandManager().getKeyMappings());

    const auto area = usableArea();
    if (area.isEmpty())
    {
        setSize (initialWidth, initialHeight);
    }
    else
    {
        // Until the window is mapped the desktop places its frame, not its
        // content, at the position asked for.
        const auto outer = initialFrameBounds (area, assumedFrame);
        setBounds (assumedFrame.subtractedFrom (outer).withPosition (outer.getPosition()));
    }

    setVisible (true);
    toFront (true);

    if (!area.isEmpty())
        startTimer (framePollIntervalMs);
}

juce::Rectangle<int> MainWindow::usableArea() const
{
    // With no display at all there is no area to fit.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> MainWindow::initialFrameBounds (juce::Rectangle<int> area, juce::BorderSize<int> frame)
{
    const juce::Rectangle<int> centred (area.getCentreX() - initialWidth / 2, area.getCentreY() - initialHeight / 2,
                                        initialWidth + frame.getLeftAndRight(), initialHeight + frame.getTopAndBottom());
    // The display holds it when the content spans no more than its width and
    // the window, title bar to bottom edge, lies between its top and bottom;
    // a side border a pixel or two past the edge hides nothing.
    if (area.getWidth() >= initialWidth && centred.getY() >= area.getY() && centred.getBottom() <= area.getBottom())
        return centred;

    // The minimum size counts the frame, as the window's resizing does.
    const auto width = juce::jlimit (minimumWidth, centred.getWidth(), area.getWidth());
    const auto height = juce::jlimit (minimumHeight, centred.getHeight(), area.getHeight());
    const auto fitted = juce::Rectangle<int> (width, height).withCentre (area.getCentre());

    // Larger than the area (under the minimum size): the title bar stays reachable.
    return fitted.withPosition (juce::jmax (area.getX(), fitted.getX()), juce::jmax (area.getY(), fitted.getY()));
}

void MainWindow::timerCallback()
{
    auto* peer = getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    if (!frame && ++framePolls < framePollLimit)
        return;

    stopTimer();
    const auto area = usableArea();
    if (!frame || area.isEmpty() || isFullScreen() || isMinimised())
        return;

    // Placed with the assumed frame: now that the real one is known, the
    // window goes where it should have gone (on a display that holds it,
    // that is where it already is).
    const auto wanted = initialFrameBounds (area, *frame);
    if (frame->addedTo (getScreenBounds()) != wanted)
        setBounds (frame->subtractedFrom (wanted));
}

MainWindow::~MainWindow()
{
    removeKeyListener (mainComponent->getCommandManager().getKeyMappings());
    setMenuBar (nullptr);
    clearContentComponent();
    mainComponent.reset();
}

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

void MainWindow::checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer)
{
    mainComponent->checkUnsavedChanges (std::move (onAnswer));
}
