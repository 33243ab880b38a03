#include "app/MainWindow.h"

namespace
{
const juce::Colour windowBackground { 0xff2a2a2a };
constexpr int minimumWidth = 640;
constexpr int minimumHeight = 360;
constexpr int initialWidth = 1280;
constexpr int initialHeight = 800;
} // namespace

MainWindow::MainWindow (const juce::String& applicationName)
    : juce::DocumentWindow (makeTitle ("Untitled", applicationName), windowBackground, juce::DocumentWindow::allButtons)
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
}

MainWindow::~MainWindow() = default;

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

juce::String MainWindow::makeTitle (const juce::String& sessionName, const juce::String& applicationName)
{
    return sessionName + " - " + applicationName;
}
