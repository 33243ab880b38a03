#include "support/MainComponentFixture.h"

#include "app/MainWindow.h"
#include "audio/recording/AudioRecorder.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/InProcessWindows.h"
#include "support/JackServer.h"
#include "support/RecordedFile.h"
#include "support/ScopedJackServerName.h"
#include "support/TestSignals.h"

#include <cstdlib>
#include <optional>

// The main component in a real window on a real-time device (a private JACK
// server with the dummy driver): painting, the 30 Hz and 250 ms timers and
// the read-outs never hold the audio thread up, and closing the window in the
// middle of a take leaves the device, the recorder and the engines in order.
namespace
{
using MainComponentOnJack = MainComponentFixture;

TEST_F (MainComponentOnJack, PlaysWithoutAMissedBlockWhileTheWindowRunsAndClosesCleanlyMidTake)
{
    if (!JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed";
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "no display";

    JackServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedJackServerName serverName (server.getName());

    juce::AudioDeviceManager devices;
    devices.setCurrentAudioDeviceType ("JACK", true);
    const auto error = devices.initialise (0, 2, nullptr, false);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << error;

    const auto recordings = temp / "takes";
    settings->setValue (AudioRecorder::recordingDirKey, recordings.getFullPathName());

    auto services = MainComponent::Services();
    services.userSettings = settings.get();
    services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
    services.recordingPresenter = std::make_unique<NotingPresenter> (presented);
    services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
    auto window = std::make_unique<MainWindow> ("Oskra", &devices, std::move (services));
    auto& main = window->getMainComponent();

    // Something to hear and to redraw: a looper and a grain cloud.
    const auto tone = temp / "tone.wav";
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 48000, 441.0, 48000.0, 0.5f), 48000.0));
    auto objects = main.getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects);
    for (const auto type : { ObjectType::WaveLooper, ObjectType::Granular })
    {
        auto object = createDefaultSpaceObject ("Sound", (int) type);
        object.setProperty (TreeKeys::audioFile, tone.getFullPathName(), nullptr);
        objects.appendChild (object, main.getComposition().getUndoManager());
    }

    main.getTransportBar().getRecordModeBox().setSelectedId (TransportBar::multitrack);
    main.startRecording();
    ASSERT_TRUE (main.getRecorder().isRecording()) << presented->shown.joinIntoString ("\n");

    // Two seconds of playing with the window drawing and its timers running.
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        main.repaint();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    EXPECT_TRUE (main.getAudioEngine().getTransport().isRunning());
    EXPECT_EQ (main.getAudioEngine().getMissedBlockCount(), 0);

    // Quit in the middle of the take, with the device still calling.
    window.reset();
    EXPECT_NE (devices.getCurrentAudioDevice(), nullptr);

    const auto takes = recordings.findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (takes.size(), 1);
    for (const auto& file : takes[0].findChildFiles (juce::File::findFiles, false))
    {
        const auto stem = RecordedFile::read (file);
        EXPECT_TRUE (stem.readable) << file.getFileName();
        EXPECT_GT (stem.length(), 48000) << file.getFileName();
    }
    devices.closeAudioDevice();
}
} // namespace
