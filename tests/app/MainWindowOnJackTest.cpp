#include "audio/recording/AudioRecorder.h"
#include "model/ModelTypes.h"
#include "model/SettingsKeys.h"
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
// with two wave loopers (and a damaged background picture) opened from the
// command line, and the transport bar clicked with real X input: Play, REC,
// then Stop while recording. One looper plays a tone on the left; the other a
// click on the right through Debian's ZamDelay, which must echo it after the
// 160 ms it is set to at the server's 48 kHz.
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

    // A session whose wave loopers play a steady tone, hard left, and a click
    // a quarter of a second into every second, hard right, through a delay.
    const auto tone = temp / "tone.wav";
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 48000, jackToneFrequency, 48000.0, 0.5f), 48000.0));
    const auto click = temp / "click.wav";
    ASSERT_TRUE (TestSignals::writeWav (click, TestSignals::impulse (1, 48000, 12000), 48000.0));

    juce::OwnedArray<juce::PluginDescription> delays;
    juce::VST3PluginFormat().findAllTypesForFile (delays, "/usr/lib/vst3/ZamDelay.vst3");
    ASSERT_EQ (delays.size(), 1) << "Debian's zam-plugins are installed";
    constexpr double delayMs = 160.0;

    for (const auto& [file, x] : { std::pair (tone, 0.0), std::pair (click, 1.0) })
    {
        auto looper = addWaveLooper (file);
        looper.setProperty (TreeKeys::posX, x, nullptr);
        looper.setProperty (TreeKeys::posY, 1.0, nullptr);
        looper.setProperty (TreeKeys::posZ, 0.0, nullptr);

        if (file != click)
            continue;

        // The delay's time is its parameter 4, from 1 to 8000 ms.
        juce::ValueTree param (TreeKeys::exposedParam);
        param.setProperty (TreeKeys::paramIndex, 4, nullptr);
        param.setProperty (TreeKeys::paramMin, 1.0, nullptr);
        param.setProperty (TreeKeys::paramMax, 8000.0, nullptr);
        param.setProperty (TreeKeys::paramValue, delayMs, nullptr);
        juce::ValueTree params (TreeKeys::exposedParams);
        params.appendChild (param, nullptr);
        juce::ValueTree effect (TreeKeys::effect);
        effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toDashedString().removeCharacters ("-"), nullptr);
        effect.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
        effect.setProperty (TreeKeys::pluginId, delays[0]->createIdentifierString(), nullptr);
        effect.setProperty (TreeKeys::pluginName, delays[0]->name, nullptr);
        effect.appendChild (params, nullptr);
        juce::ValueTree chain (TreeKeys::fxChain);
        chain.appendChild (effect, nullptr);
        looper.appendChild (chain, nullptr);
    }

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

    // The program's own settings: takes go to a folder of the test, and the
    // delay is a plug-in it knows. Its file browser is a stand-in that notes
    // which folder it was asked to show.
    const auto home = temp / "home";
    const auto recordings = temp / "takes";
    const auto programSettings = makeRecordingSettings (home.getChildFile (".Oskra/Oskra.settings"), recordings);
    juce::KnownPluginList known;
    known.addType (*delays[0]);
    programSettings->setValue (SettingsKeys::pluginList, known.createXml().get());
    ASSERT_TRUE (programSettings->saveIfNeeded());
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

    // A click within the first second of the take, and its echo.
    const int direct = SignalMeasure::peakPosition (take.samples, 1, 0, 48000);
    const int echo = SignalMeasure::peakPosition (take.samples, 1, direct + 960, 14400);
    EXPECT_GT (SignalMeasure::peak (take.samples, 1, direct, 1), 0.1) << "the click";
    EXPECT_GT (SignalMeasure::peak (take.samples, 1, echo, 1), 0.05) << "its echo";
    EXPECT_NEAR ((echo - direct) / 48.0, delayMs, 1.0) << "samples: " << echo - direct;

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
