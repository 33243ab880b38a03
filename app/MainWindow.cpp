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

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (initialWidth, initialHeight);
    else
        setSize (initialWidth, initialHeight);

    setVisible (true);
    toFront (true);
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
