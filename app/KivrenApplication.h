#pragma once

#include "app/KivrenLookAndFeel.h"
#include "app/UpdateChecker.h"
#include "app/XEventQueueWatcher.h"
#include "model/SettingsFileCheck.h"
#include "model/UserSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class InstanceHandOver;
struct LaunchRequest;
class MainComponent;
class MainWindow;
class PluginManager;

// The program's application object. It decides at start-up whether this process
// is the workstation or a headless plug-in scan child (started with
// "--scan-plugin"), owns the process-wide services (audio devices, the user
// settings file, the plug-in manager, the look-and-feel, the main window) and
// shuts them down in order.
class KivrenApplication final : public juce::JUCEApplication
{
public:
    KivrenApplication();
    ~KivrenApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // Only scan children run beside another instance; a second interactive
    // launch of the same user hands its command line to the first (which comes
    // to the front) and ends.
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    // A later launch handed over its request (LaunchRequest::toMessage): the
    // window comes to the front and opens the session it names.
    void anotherInstanceStarted (const juce::String& message) override;
    // The close button, the Quit command and the system all end up here.
    void systemRequestedQuit() override;

    // The services of the workstation; null in a scan child.
    PluginManager* getPluginManager() noexcept { return pluginManager.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::PropertiesFile* getUserSettings() noexcept { return userSettings.get(); }
    bool isScanChild() const noexcept { return scanMode; }
    // The main window's content, or null when there is no window.
    MainComponent* getMainComponent() noexcept;

    static constexpr const char* applicationVersion = "1.0.0";
    static constexpr const char* audioDeviceErrorPrefix = "Audio device init error: ";
    static constexpr const char* noAudioDeviceError = "no audio output device could be opened";
    static constexpr const char* anotherInstanceUnreachableText = "Oskra is already running but did not answer.";
    static constexpr const char* singleInstanceProblemTitle = "Oskra May Run Twice";
    // Logged at quit: how many audio blocks the engine gave up because its lock was held.
    static constexpr const char* missedBlocksPrefix = "Audio blocks missed: ";
    // Logged beside it: how often the device itself ran out of time (its own
    // count of overruns, which is what a listener hears as a glitch).
    static constexpr const char* deviceOverrunsPrefix = "Audio device overruns: ";

private:
    void startPluginScanMode (const juce::StringArray& parameters);
    // A session named on the command line (relative to the folder the launch
    // started in, or absolute) is opened at start, or by the running instance
    // when a later launch names one; one that cannot be opened says so.
    void openSessionFrom (const LaunchRequest& request);
    // False when another instance of this user runs: this launch then ends.
    bool becomeTheOnlyInstance();
    void openUserSettings();
    // Once the window is up: why the settings file was set aside or cannot be
    // saved, and why later launches may open windows of their own.
    void tellAboutStartUpProblems();
    void openAudioDevice();
    void createMainWindow();
    void startUpdateCheck();

    bool scanMode = false;
    bool quitConfirmed = false;
    bool handedOver = false;
    std::unique_ptr<InstanceHandOver> instanceHandOver;
    std::unique_ptr<juce::AudioPluginFormatManager> scanFormatManager;
    std::unique_ptr<MainWindow> mainWindow;
    // Started right after the main window opens; stopped before it closes.
    std::unique_ptr<UpdateChecker> updateChecker;
    // From before the first window opens to after the last one closes.
    std::unique_ptr<XEventQueueWatcher> xEventQueueWatcher;
    std::unique_ptr<PluginManager> pluginManager;
    juce::AudioDeviceManager deviceManager;
    // Null in a scan child. Written 3 s after a change and at the end.
    std::unique_ptr<juce::PropertiesFile> userSettings;
    SettingsFileCheck::Outcome settingsCheck;
    // Makes the settings file reachable through UserSettings while the workstation runs.
    std::optional<UserSettings::Scope> installedSettings;
    KivrenLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivrenApplication)
};
