#include "app/KivrenApplication.h"

#include "app/MainWindow.h"

KivrenApplication::KivrenApplication() = default;
KivrenApplication::~KivrenApplication() = default;

const juce::String KivrenApplication::getApplicationName() { return applicationName; }
const juce::String KivrenApplication::getApplicationVersion() { return applicationVersion; }

bool KivrenApplication::moreThanOneInstanceAllowed()
{
    return getCommandLineParameterArray().contains ("--scan-plugin");
}

void KivrenApplication::initialise (const juce::String&)
{
    createMainWindow();
}

void KivrenApplication::createMainWindow()
{
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void KivrenApplication::shutdown()
{
    mainWindow.reset();
}

void KivrenApplication::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void KivrenApplication::systemRequestedQuit()
{
    quit();
}
