#include "support/MainComponentFixture.h"

#include "app/SettingsPanel.h"
#include "audio/engine/OfflineAudioDevice.h"
#include "audio/recording/AudioRecorder.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

// REC in the main component: what a take holds, how the transport and the bar
// follow, and what the user sees when a take cannot start.
namespace
{
struct MainComponentRecordingTest : MainComponentFixture
{
    MainComponentRecordingTest()
    {
        settings->setValue (AudioRecorder::recordingDirKey, recordings.getFullPathName());
        main = makeMainComponent();
        // A device that has started and not stopped, as a sound card that plays.
        main->getAudioEngine().audioDeviceAboutToStart (&device);
    }

    void addObject (int spaceIndex, const juce::String& name, ObjectType type)
    {
        auto space = main->getComposition().getSpace (spaceIndex);
        space.getOrCreateChildWithName (TreeKeys::objects, nullptr)
            .appendChild (createDefaultSpaceObject (name, (int) type), nullptr);
    }

    juce::File onlyTakeFolder() const
    {
        const auto takes = recordings.findChildFiles (juce::File::findDirectories, false);
        return takes.size() == 1 ? takes.getFirst() : juce::File();
    }

    static juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        names.sort (true);
        return names;
    }

    const juce::File recordings = temp / "recordings";
    OfflineAudioDevice device{ 48000.0, 512 };
    std::unique_ptr<MainComponent> main;
};

// Multitrack records every object of every Space, Paths included, not only the current Space's.
TEST_F (MainComponentRecordingTest, AMultitrackTakeHasAFileForEveryObjectOfEverySpace)
{
    auto& composition = main->getComposition();
    composition.insertSpace (createDefaultSpace ("Second", juce::Colours::red), -1);
    composition.insertSpace (createDefaultSpace ("Third", juce::Colours::blue), -1);
    addObject (0, "Drone", ObjectType::WaveLooper);
    addObject (1, "Beat", ObjectType::StepSequencer);
    addObject (2, "Dust", ObjectType::Granular);
    addObject (2, "Orbit", ObjectType::Path);

    main->getTransportBar().getRecordModeBox().setSelectedId (TransportBar::multitrack);
    main->startRecording();
    EXPECT_TRUE (main->getTransportBar().recording);
    EXPECT_TRUE (main->getAudioEngine().getTransport().isRunning()) << "a take started while stopped starts the transport";

    main->stopRecording();
    const auto take = onlyTakeFolder();
    ASSERT_TRUE (take.isDirectory());
    EXPECT_EQ (fileNamesIn (take), juce::StringArray ({ "Beat.wav", "Drone.wav", "Dust.wav", "Orbit.wav" }));
    EXPECT_FALSE (main->getTransportBar().recording);
    EXPECT_TRUE (main->getAudioEngine().getTransport().isRunning()) << "REC ends the take, not the playback";
    EXPECT_EQ (presented->shown, juce::StringArray ({ "reveal " + take.getFullPathName() }));
}

TEST_F (MainComponentRecordingTest, AMixTakeStartedWhilePlayingKeepsThePlaybackRunning)
{
    auto& transport = main->getAudioEngine().getTransport();
    transport.play();
    transport.setPosition (3.0);

    main->startRecording();
    EXPECT_TRUE (transport.isRunning());
    EXPECT_EQ (transport.getPosition(), 3.0) << "starting a take must not restart the transport";

    main->stopRecording();
    EXPECT_EQ (fileNamesIn (onlyTakeFolder()), juce::StringArray ({ "Mix.wav" }));
}

TEST_F (MainComponentRecordingTest, ATakeThatCannotStartSaysWhyAndTouchesNothing)
{
    // The recordings folder cannot be made: a file stands in its place.
    ASSERT_TRUE (recordings.replaceWithText ("not a folder"));

    main->startRecording();
    ASSERT_EQ (presented->shown.size(), 1);
    EXPECT_TRUE (presented->shown[0].startsWith ("error " + juce::String (AudioRecorder::folderFailedText)))
        << presented->shown[0];
    EXPECT_FALSE (main->getTransportBar().recording);
    EXPECT_FALSE (main->getAudioEngine().getTransport().isRunning());

    main->getTransportBar().refresh();
    EXPECT_TRUE (main->getTransportBar().getRecordModeBox().isEnabled());
}

// Without a running audio device nothing would reach a take: REC says so and
// makes no take folder, whether no device ever started or the one that played
// went away (a sound server that quit).
TEST_F (MainComponentRecordingTest, RecWithoutARunningAudioDeviceSaysSoAndMakesNoFolder)
{
    // It sends the user to the dialogs that choose a device by their titles,
    // not to a dialog by a name none has ("Audio Settings").
    const juce::String reason (MainComponent::noAudioDeviceText);
    EXPECT_TRUE (reason.contains ("under " + juce::String (SettingsPanel::settingsTitle) + " ")) << reason;
    EXPECT_TRUE (reason.contains (" " + juce::String (SettingsPanel::preferencesTitle))) << reason;
    EXPECT_FALSE (reason.contains ("Audio " + juce::String (SettingsPanel::settingsTitle))) << reason;

    const auto expectRefused = [this]
    {
        presented->shown.clear();
        main->startRecording();
        EXPECT_EQ (presented->shown, juce::StringArray ("error " + juce::String (MainComponent::noAudioDeviceText)));
        EXPECT_FALSE (main->getTransportBar().recording);
        EXPECT_FALSE (main->getAudioEngine().getTransport().isRunning());
        EXPECT_FALSE (recordings.exists()) << "a take folder was made";
    };

    {
        SCOPED_TRACE ("the device went away");
        main->getAudioEngine().audioDeviceStopped();
        expectRefused();
    }
    {
        SCOPED_TRACE ("no device ever started");
        main = makeMainComponent();
        expectRefused();
    }

    // Once a device plays, REC records.
    main->getAudioEngine().audioDeviceAboutToStart (&device);
    main->startRecording();
    EXPECT_TRUE (main->getTransportBar().recording);
    main->stopRecording();
    EXPECT_EQ (fileNamesIn (onlyTakeFolder()), juce::StringArray ({ "Mix.wav" }));
}

// Quitting in the middle of a take finishes its file.
TEST_F (MainComponentRecordingTest, ClosingDuringATakeFinishesItsFile)
{
    main->startRecording();
    main.reset();

    const auto mix = onlyTakeFolder().getChildFile ("Mix.wav");
    ASSERT_TRUE (mix.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (mix.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << "the file's header was not finished";
}
} // namespace
