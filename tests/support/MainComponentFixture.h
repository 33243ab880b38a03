#pragma once

#include "app/MainComponent.h"
#include "app/RecordingPresenter.h"
#include "audio/midi/FakeMidiDevices.h"
#include "support/ScriptedSessionDialogs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

// A main component as the program builds it, with a settings file in a
// temporary folder, scripted session dialogs, fake MIDI devices and a
// recording presenter that notes what it was asked to show. No audio device:
// tests that need one hand their own to makeMainComponent.
class MainComponentFixture : public ::testing::Test
{
public:
    // What the recording flows showed: "error <message>", "reveal <folder>".
    struct PresenterLog
    {
        juce::StringArray shown;
    };

    class NotingPresenter final : public RecordingPresenter
    {
    public:
        explicit NotingPresenter (std::shared_ptr<PresenterLog> logToUse)
            : log (std::move (logToUse))
        {
        }

        void showRecordingError (const juce::String& message) override { log->shown.add ("error " + message); }
        void revealFolder (const juce::File& folder) override { log->shown.add ("reveal " + folder.getFullPathName()); }

    private:
        std::shared_ptr<PresenterLog> log;
    };

    MainComponentFixture()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile> (temp / "settings/Oskra.settings", options);
    }

    std::unique_ptr<MainComponent> makeMainComponent (juce::AudioDeviceManager* deviceManager = nullptr)
    {
        MainComponent::Services services;
        services.userSettings = settings.get();
        services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
        services.recordingPresenter = std::make_unique<NotingPresenter> (presented);
        services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
        return std::make_unique<MainComponent> (deviceManager, std::move (services));
    }

    TempFolder temp;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::shared_ptr<ScriptedSessionDialogs::Script> dialogs = std::make_shared<ScriptedSessionDialogs::Script>();
    std::shared_ptr<FakeMidiDevices::State> midi = std::make_shared<FakeMidiDevices::State>();
    std::shared_ptr<PresenterLog> presented = std::make_shared<PresenterLog>();
};
