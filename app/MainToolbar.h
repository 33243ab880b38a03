#pragma once

#include "app/KivrenLookAndFeel.h"
#include "model/Composition.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SelectionManager;

// The strip across the top of the main window: four buttons that add a new
// object of each kind near the middle of the current Space (one undo step,
// the new object selected), the Settings button (audio device and recording
// folder) and the inspector toggle. The icons are drawn in code.
class MainToolbar final
    : public juce::Component
    , private juce::Button::Listener
    , private Composition::Listener
{
public:
    // The settings file (may be null) holds the recording folder the Settings dialog edits.
    MainToolbar (Composition* composition, juce::AudioDeviceManager* deviceManager, SelectionManager* selectionManager,
                 juce::PropertiesFile* userSettings = nullptr);
    ~MainToolbar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Run by the Inspector button.
    std::function<void()> onToggleInspector;

    // Adds an object of this kind to the current Space as one undoable step
    // and selects it; returns the new node (invalid when there is no Space).
    juce::ValueTree addObject (const juce::String& name, int type);

    // Opens the Settings dialog (audio device and recording folder); nothing
    // without a device manager.
    void showSettingsDialog();

    juce::DrawableButton& getWaveLooperButton() noexcept { return waveLooperButton; }
    juce::DrawableButton& getStepSeqButton() noexcept { return stepSeqButton; }
    juce::DrawableButton& getGrainCloudButton() noexcept { return grainCloudButton; }
    juce::DrawableButton& getPathButton() noexcept { return pathButton; }
    juce::DrawableButton& getSettingsButton() noexcept { return settingsButton; }
    juce::DrawableButton& getInspectorButton() noexcept { return inspectorButton; }

    static constexpr juce::uint32 backgroundColour = KivrenLookAndFeel::fieldBackground;
    static constexpr juce::uint32 edgeColour = KivrenLookAndFeel::outline;
    static constexpr juce::uint32 buttonColour = KivrenLookAndFeel::outline;
    static constexpr juce::uint32 iconColour = KivrenLookAndFeel::text;

private:
    void buttonClicked (juce::Button* button) override;
    void outputModeChanged (Composition&, int) override {}

    Composition* composition;
    juce::AudioDeviceManager* deviceManager;
    SelectionManager* selectionManager;
    juce::PropertiesFile* userSettings;
    juce::DrawableButton waveLooperButton{ "Wave Looper", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton stepSeqButton{ "Step Seq", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton grainCloudButton{ "Granular", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton pathButton{ "Path", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton settingsButton{ "Settings", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton inspectorButton{ "Inspector", juce::DrawableButton::ImageOnButtonBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainToolbar)
};
