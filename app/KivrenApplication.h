#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainWindow;

// The program's application object: decides the mode of the process, owns the
// process-wide services and the main window, and shuts them down in order.
class KivrenApplication final : public juce::JUCEApplication
{
public:
    KivrenApplication();
    ~KivrenApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    static constexpr const char* applicationName = "Oskra";
    static constexpr const char* applicationVersion = "1.0.0";

private:
    void createMainWindow();

    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivrenApplication)
};
