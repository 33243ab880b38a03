#include "audio/recording/AudioRecorder.h"
#include "model/TreeKeys.h"
#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/JackServer.h"
#include "support/RecordedFile.h"
#include "support/SessionFixture.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include "WindowProbe.h"

#include <gtest/gtest.h>

// The real program with sound: a JACK server with the dummy driver, a session
// with a wave looper (and a damaged background picture) opened from the
// command line, and the transport bar clicked with real X input: Play, REC,
// then Stop while recording.
namespace
{
constexpr double jackToneFrequency = 441.0;

struct MainWindowOnJack : SessionFixture
{
};

TEST_F (MainWindowOnJack, PlayRecAndStopLeaveATakeOfTheLooper)
{
    if (!JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed";

    // A session whose one wave looper plays a steady tone.
    const auto tone = temp / "tone.wav";
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 48000, jackToneFrequency, 48000.0, 0.5f), 48000.0));
    addWaveLooper (tone);

    // Its background picture was cut short by a failed copy: the program
    // refuses it and goes on playing and recording.
    const auto picture = temp / "stage.png";
    {
        juce::Image noise (juce::Image::RGB, 400, 300, false);
        juce::Random random (5);
        for (int y = 0; y < noise.getHeight(); ++y)
            for (int x = 0; x < noise.getWidth(); ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (noise, png));
        ASSERT_TRUE (picture.replaceWithData (png.getData(), png.getDataSize() * 2 / 3));
    }
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundImage, picture.getFullPathName(), &undoManager);

    const auto session = temp / "Loop.kivren";
    saveTo (session);
    ASSERT_TRUE (session.getChildFile ("audio/stage.png").existsAsFile());

    // The program's own settings: takes go to a folder of the test. Its file
    // browser is a stand-in that notes which folder it was asked to show.
    const auto home = temp / "home";
    const auto recordings = temp / "takes";
    makeRecordingSettings (home.getChildFile (".Oskra/Oskra.settings"), recordings)->saveIfNeeded();
    const auto bin = temp / "bin";
    const auto revealed = temp / "revealed.txt";
    ASSERT_TRUE (bin.createDirectory());
    ASSERT_TRUE (bin.getChildFile ("xdg-open")
                     .replaceWithText ("#!/bin/sh\necho \"$@\" >> '" + revealed.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));

    JackServer server;
    ASSERT_TRUE (server.isRunning());

    juce::StringPairArray environment;
    environment.set ("HOME", home.getFullPathName());
    environment.set ("JACK_DEFAULT_SERVER", server.getName());
    environment.set ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));

    ApplicationProcess program;
    ASSERT_TRUE (program.start ({ session.getFullPathName() }, environment));
    ASSERT_TRUE (DesktopSession::waitForWindow ("Loop - Oskra", DesktopSession::startTimeoutMs)) << program.getOutput();
    const auto id = WindowProbe::idOf ("Loop - Oskra");
    const auto size = WindowProbe::sizeOf (id);
    juce::Thread::sleep (500);

    // The transport bar: 40 px above the 36 px switcher; Play and Stop at its
    // left, REC left of the 110 px record-mode box.
    const int barMiddle = size.getHeight() - 36 - 20;
    WindowProbe::clickAt (id, { 20, barMiddle });
    juce::Thread::sleep (500);
    WindowProbe::clickAt (id, { size.getWidth() - 4 - 110 - 6 - 24, barMiddle });
    juce::Thread::sleep (2500);
    WindowProbe::clickAt (id, { 50, barMiddle });
    juce::Thread::sleep (1000);

    const auto takes = recordings.findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (takes.size(), 1) << program.getOutput();
    const auto take = RecordedFile::read (takes[0].getChildFile (AudioRecorder::mixFileName));
    ASSERT_TRUE (take.readable);
    EXPECT_EQ (take.numChannels, 2);
    EXPECT_EQ (take.sampleRate, 48000.0);
    EXPECT_GT (take.length(), 48000) << "about two and a half seconds were recorded";
    EXPECT_GT (SignalMeasure::toneLevel (take.samples, 0, jackToneFrequency, take.sampleRate), 0.05)
        << "the take holds the looper's tone";

    // Stop ended the take (its folder was shown) before it stopped the transport.
    EXPECT_EQ (revealed.loadFileAsString().trim(), takes[0].getFullPathName()) << program.getOutput();

    for (int waited = 0; waited < DesktopSession::exitTimeoutMs && program.isRunning(); waited += 2000)
    {
        DesktopSession::closeWindow ("Loop - Oskra");
        program.waitForExit (2000);
    }
    EXPECT_EQ (program.waitForExit (1000), 0) << program.getOutput();
}
} // namespace
