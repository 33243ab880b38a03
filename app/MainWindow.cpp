#include "app/MainWindow.h"

#include "model/SessionManager.h"

namespace
{
const juce::Colour windowBackground{ 0xff1a1a2e };
constexpr int minimumWidth = 640;
constexpr int minimumHeight = 360;
constexpr int initialWidth = 1280;
constexpr int initialHeight = 720;
} // namespace

MainWindow::MainWindow (const juce::String& applicationName, juce::AudioDeviceManager* devices)
    : juce::DocumentWindow (makeTitle (SessionManager::untitledSessionName, applicationName), windowBackground,
                            juce::DocumentWindow::allButtons)
    , deviceManager (devices)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    setConstrainer (&constrainer);

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (initialWidth, initialHeight);
    else
        setSize (initialWidth, initialHeight);

    setVisible (true);
    toFront (true);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

void MainWindow::checkUnsavedChanges (std::function<void (bool mayClose)> onAnswer)
{
    if (onAnswer)
        onAnswer (true);
}

juce::String MainWindow::makeTitle (const juce::String& sessionName, const juce::String& applicationName)
{
    return sessionName + " - " + applicationName;
}
