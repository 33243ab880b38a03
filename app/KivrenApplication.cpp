#include "app/KivrenApplication.h"

#include "app/InstanceHandOver.h"
#include "app/LaunchRequest.h"
#include "app/MainWindow.h"
#include "audio/plugins/PluginManager.h"
#include "audio/plugins/PluginScanProtocol.h"
#include "model/ApplicationInfo.h"
#include "model/SettingsKeys.h"

KivrenApplication::KivrenApplication() = default;
KivrenApplication::~KivrenApplication() = default;

const juce::String KivrenApplication::getApplicationName() { return ApplicationInfo::name; }
const juce::String KivrenApplication::getApplicationVersion() { return applicationVersion; }

bool KivrenApplication::moreThanOneInstanceAllowed()
{
    // The single-instance rule is kept per user by InstanceHandOver at start-up;
    // the framework's own lock would be one for the whole machine.
    return true;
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

    if (!becomeTheOnlyInstance())
        return;

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    xEventQueueWatcher = std::make_unique<XEventQueueWatcher>();

    openUserSettings();
    installedSettings.emplace (userSettings.get());

    pluginManager = std::make_unique<PluginManager>();
    pluginManager->loadSettings (userSettings.get());

    openAudioDevice();
    createMainWindow();
    tellAboutStartUpProblems();
    openSessionFrom ({ parameters, juce::File::getCurrentWorkingDirectory() });
    startUpdateCheck();
}

void KivrenApplication::openUserSettings()
{
    const auto options = UserSettings::makeOptions (ApplicationInfo::name);
    const auto file = options.getDefaultFile();

    // Checked before JUCE's reader sees it: an unreadable file is moved aside
    // and the program starts with its defaults.
    settingsCheck = SettingsFileCheck::prepare (file);
    userSettings = std::make_unique<juce::PropertiesFile> (settingsCheck.fileIsUsable ? file : juce::File(), options);
}

void KivrenApplication::tellAboutStartUpProblems()
{
    if (mainWindow == nullptr)
        return;

    auto& sessions = mainWindow->getMainComponent().getSessionManager();

    if (settingsCheck.message.isNotEmpty())
    {
        juce::Logger::writeToLog (settingsCheck.message);
        sessions.showWarning (settingsCheck.setAside != juce::File() || !settingsCheck.fileIsUsable
                                  ? SettingsFileCheck::unreadableTitle
                                  : SettingsFileCheck::unwritableTitle,
                              settingsCheck.message);
    }

    if (instanceHandOver != nullptr && instanceHandOver->getProblem().isNotEmpty())
    {
        juce::Logger::writeToLog (instanceHandOver->getProblem());
        sessions.showWarning (singleInstanceProblemTitle, instanceHandOver->getProblem());
    }
}

void KivrenApplication::startUpdateCheck()
{
    // The host is a setting with no built-in value: without one no check runs.
    auto* settings = userSettings.get();
    const auto host = settings != nullptr ? settings->getValue (SettingsKeys::updateHost) : juce::String();
    updateChecker = std::make_unique<UpdateChecker> (UpdateChecker::manifestAddressForHost (host));
    updateChecker->checkIfDue (settings);
}

bool KivrenApplication::becomeTheOnlyInstance()
{
    instanceHandOver = std::make_unique<InstanceHandOver> (InstanceHandOver::defaultFolders());
    // The folder this launch started in goes along: a session path may be relative to it.
    const auto role = instanceHandOver->claim (
        LaunchRequest{ getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory() }.toMessage());

    if (role == InstanceHandOver::Role::firstInstance || role == InstanceHandOver::Role::noLock)
    {
        instanceHandOver->onAnotherInstance = [this] (const juce::String& commandLine) { anotherInstanceStarted (commandLine); };
        return true;
    }

    // Another instance of this user runs: it has come to the front (or could not
    // be reached); this launch ends without touching settings or devices.
    if (role == InstanceHandOver::Role::unreachable)
        juce::Logger::writeToLog (anotherInstanceUnreachableText);

    handedOver = true;
    quit();
    return false;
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

void KivrenApplication::createMainWindow()
{
    MainComponent::Services services;
    services.userSettings = userSettings.get();
    services.pluginManager = pluginManager.get();
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), &deviceManager, std::move (services));
}

MainComponent* KivrenApplication::getMainComponent() noexcept
{
    return mainWindow != nullptr ? &mainWindow->getMainComponent() : nullptr;
}

void KivrenApplication::shutdown()
{
    if (scanMode || handedOver)
        return;

    // Dialogs, alerts and call-outs still open use the window's document and
    // the services below (plug-in manager, device manager): they go first,
    // now, rather than when the framework clears its leftovers after all of
    // these are gone.
    MainComponent::dismissModalComponents();

    updateChecker.reset();
    if (auto* main = getMainComponent())
        juce::Logger::writeToLog (missedBlocksPrefix + juce::String (main->getAudioEngine().getMissedBlockCount()));

    if (auto* device = deviceManager.getCurrentAudioDevice())
        juce::Logger::writeToLog (deviceOverrunsPrefix + juce::String (device->getXRunCount()));
    mainWindow.reset();

    if (pluginManager != nullptr)
    {
        // A running scan would keep changing the list after it was saved.
        pluginManager->stopScan();
        pluginManager->savePluginList (userSettings.get());
    }
    pluginManager.reset();
    xEventQueueWatcher.reset();

    installedSettings.reset();
    userSettings.reset();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void KivrenApplication::anotherInstanceStarted (const juce::String& message)
{
    if (mainWindow == nullptr || quitConfirmed)
        return;

    if (mainWindow->isMinimised())
        mainWindow->setMinimised (false);
    mainWindow->toFront (true);

    openSessionFrom (LaunchRequest::fromMessage (message));
}

void KivrenApplication::openSessionFrom (const LaunchRequest& request)
{
    const auto folder = request.sessionFolder();
    if (mainWindow != nullptr && folder != juce::File())
        mainWindow->getMainComponent().openSessionFromLaunch (folder);
}

void KivrenApplication::systemRequestedQuit()
{
    // Once the answer was yes, the program is on its way out: a further
    // close or Quit asks nothing and quits nothing a second time.
    if (quitConfirmed)
        return;

    if (mainWindow == nullptr)
    {
        quitConfirmed = true;
        quit();
        return;
    }

    // The window ignores a request while its question is still open.
    mainWindow->checkUnsavedChanges (
        [this] (bool mayQuit)
        {
            if (mayQuit && !quitConfirmed)
            {
                quitConfirmed = true;
                quit();
            }
        });
}
