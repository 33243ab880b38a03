#include "app/KivrenApplication.h"

#include "app/MainWindow.h"
#include "audio/plugins/PluginManager.h"
#include "audio/plugins/PluginScanProtocol.h"

KivrenApplication::KivrenApplication() = default;
KivrenApplication::~KivrenApplication() = default;

const juce::String KivrenApplication::getApplicationName() { return applicationName; }
const juce::String KivrenApplication::getApplicationVersion() { return applicationVersion; }

bool KivrenApplication::moreThanOneInstanceAllowed()
{
    return PluginScanProtocol::isScanCommandLine (getCommandLineParameterArray());
}

KivrenApplication* KivrenApplication::getRunningApplication() noexcept
{
    return dynamic_cast<KivrenApplication*> (juce::JUCEApplication::getInstance());
}

void KivrenApplication::initialise (const juce::String&)
{
    const auto parameters = getCommandLineParameterArray();
    if (PluginScanProtocol::isScanCommandLine (parameters))
    {
        // A scan child: no look-and-feel, settings, plug-in manager, audio device or window.
        scanMode = true;
        startPluginScanMode (parameters);
        return;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    appProperties.setStorageParameters (UserSettings::makeOptions (applicationName));
    installedSettings.emplace (appProperties.getUserSettings());

    pluginManager = std::make_unique<PluginManager>();
    pluginManager->loadSettings (appProperties.getUserSettings());

    openAudioDevice();
    createMainWindow();
}

void KivrenApplication::startPluginScanMode (const juce::StringArray& parameters)
{
    const auto request = PluginScanProtocol::parseCommandLine (parameters);
    if (!request.isComplete())
    {
        setApplicationReturnValue (PluginScanProtocol::exitFailed);
        quit();
        return;
    }

    scanFormatManager = std::make_unique<juce::AudioPluginFormatManager>();
    scanFormatManager->addDefaultFormats();

    auto scan = request;
    scan.outputPath = juce::File::getCurrentWorkingDirectory().getChildFile (request.outputPath).getFullPathName();

    // The plug-in is loaded once the message loop is going, after start-up has finished.
    juce::MessageManager::callAsync (
        [this, scan]
        {
            setApplicationReturnValue (PluginScanProtocol::scanAndWriteResult (*scanFormatManager, scan));
            quit();
        });
}

void KivrenApplication::openAudioDevice()
{
    auto error = deviceManager.initialiseWithDefaultDevices (0, 2);

    // With no device at all JUCE answers with an empty text, yet nothing is open.
    if (error.isEmpty() && deviceManager.getCurrentAudioDevice() == nullptr)
        error = noAudioDeviceError;

    // Start-up goes on: the user can pick a device later.
    if (error.isNotEmpty())
        juce::Logger::writeToLog (audioDeviceErrorPrefix + error);
}

void KivrenApplication::createMainWindow() { mainWindow = std::make_unique<MainWindow> (getApplicationName(), &deviceManager); }

void KivrenApplication::shutdown()
{
    if (scanMode)
        return;

    mainWindow.reset();

    if (pluginManager != nullptr)
    {
        // A running scan would keep changing the list after it was saved.
        pluginManager->stopScan();
        pluginManager->savePluginList (appProperties.getUserSettings());
    }
    pluginManager.reset();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void KivrenApplication::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void KivrenApplication::systemRequestedQuit()
{
    if (mainWindow == nullptr)
    {
        quit();
        return;
    }

    mainWindow->checkUnsavedChanges (
        [] (bool mayQuit)
        {
            if (mayQuit)
                quit();
        });
}
