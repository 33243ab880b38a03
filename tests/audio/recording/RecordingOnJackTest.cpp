/*
 * Records two takes from a scene of three sine loopers, one as a mix and one as a file per object,
 * then reads the files back and checks their format, length and tone levels. Scene builds the
 * document, and recordFor runs one take and returns the result whose folder leads to the files.
 * Engine, recorder and device are joined in a fixed order and taken apart again before a file is
 * read. Each looper has its own frequency, so the level at that frequency tells which object
 * reached which file and channel.
 */
#include "audio/engine/AudioEngine.h"
#include "audio/recording/AudioRecorder.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/JackServer.h"
#include "support/RecordedFile.h"
#include "support/ScopedJackServerName.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// The engine on a real-time device (a private JACK server with the dummy
// driver): the device's thread feeds the recorder while the message thread
// starts and stops takes, as in the program.
namespace
{
constexpr int takeMilliseconds = 3000;

struct Scene
{
    explicit Scene (const TempFolder& folder)
    {
        // Apart from name and tone, the loopers differ only in x and muted, so a level difference
        // between left and right comes from x. The name matters later too: the test looks for the
        // stems as Low.wav, High.wav and Silent.wav.
        const auto addLooper = [&] (const juce::String& name, double frequency, double x, bool muted)
        {
            const auto file = folder / (name + ".wav");
            // 48000 samples at 48000 Hz hold a whole number of cycles of 440, 880 and 1320 Hz, so
            // the end of the file meets its start without a jump when it loops.
            TestSignals::writeWav (file, TestSignals::sine (1, 48000, frequency, 48000.0, 0.25f), 48000.0);
            auto object = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
            object.setProperty (TreeKeys::posX, x, nullptr);
            object.setProperty (TreeKeys::posY, 1.0, nullptr);
            object.setProperty (TreeKeys::posZ, 0.0, nullptr);
            object.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);
            object.setProperty (TreeKeys::muted, muted, nullptr);
            composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
        };

        addLooper ("Low", 440.0, 0.2, false);
        addLooper ("High", 1320.0, 0.8, false);
        addLooper ("Silent", 880.0, 0.5, true);
    }

    // Must stay above composition, which is built with its address: members are destroyed in
    // reverse order, so the pointer holds as long as composition lives.
    juce::UndoManager undo;
    Composition composition{ &undo };
};

struct Take
{
    AudioRecorder::TakeResult result;
    int blockSize = 0;
};

// Records for a few seconds of real time while the device plays.
Take recordFor (AudioRecorder& recorder, const Composition& composition, bool stems, juce::AudioIODevice& device)
{
    juce::String error;
    Take take;
    take.blockSize = device.getCurrentBufferSizeSamples();

    // An ASSERT macro needs a function returning void, so a failed start is reported with
    // ADD_FAILURE and the caller gets a Take with a default result.
    if (!recorder.start (stems, device.getCurrentSampleRate(), AudioRecorder::everyObjectOf (composition), error))
    {
        ADD_FAILURE() << error;
        return take;
    }

    // A plain sleep would block the message thread. This loop keeps delivering messages and timers
    // for the 3000 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (takeMilliseconds);
    take.result = recorder.stop();
    return take;
}
} // namespace

TEST (RecordingOnJack, MixAndMultitrackTakesOfARealTimeDevice)
{
    if (!JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed";

    JackServer server;
    ASSERT_TRUE (server.isRunning()) << "the JACK server did not start";
    // Server and name are declared ahead of the device manager, so they are destroyed after it and
    // the device does not outlive its server.
    const ScopedJackServerName serverName (server.getName());

    TempFolder folder;
    Scene scene (folder);
    AudioEngine engine (scene.composition);
    engine.setCurrentSpace (scene.composition.getCurrentSpace());

    // The looper sources lie directly in the temp folder under the same names as the stems, so the
    // takes are given a folder of their own.
    const auto settings = makeRecordingSettings (folder / "test.settings", folder / "Takes");
    AudioRecorder recorder (settings.get());
    engine.setRecorder (&recorder);

    juce::AudioDeviceManager devices;
    devices.setCurrentAudioDeviceType ("JACK", true);
    // No inputs, two outputs and no saved state. The final false keeps JUCE from falling back to a
    // default device, so a failure shows as the null pointer checked below.
    const auto error = devices.initialise (0, 2, nullptr, false);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << error;
    ASSERT_EQ (device->getTypeName(), "JACK");
    const double rate = device->getCurrentSampleRate();

    devices.addAudioCallback (&engine);
    engine.getTransport().play();

    // Both takes run on one open device with the transport playing throughout, so the second also
    // shows that the recorder can start again after a stop.
    const auto mixTake = recordFor (recorder, scene.composition, false, *device);
    const auto stemTake = recordFor (recorder, scene.composition, true, *device);

    // The callback goes first, so the device thread no longer runs the engine when its recorder
    // pointer is cleared. The pointer must be cleared because recorder is declared after engine
    // and is destroyed before it.
    devices.removeAudioCallback (&engine);
    devices.closeAudioDevice();
    engine.setRecorder (nullptr);

    EXPECT_EQ (engine.getMissedBlockCount(), 0);

    // Every file: JUCE reads it as 24-bit stereo at the device's rate, and
    // about as long as the take lasted.
    const auto check = [rate] (const RecordedFile& file)
    {
        // Leaves only this lambda on failure; the caller goes on with its own checks.
        ASSERT_TRUE (file.readable);
        EXPECT_EQ (file.bitsPerSample, 24);
        EXPECT_EQ (file.numChannels, 2);
        EXPECT_EQ (file.sampleRate, rate);
        // The limits are wide because start and stop happen in real time: at 48000 Hz a take of
        // 144000 samples is expected, and more than 100800 and fewer than 216000 pass.
        EXPECT_GT (file.length(), (int) (rate * 0.7 * takeMilliseconds / 1000.0));
        EXPECT_LT (file.length(), (int) (rate * 1.5 * takeMilliseconds / 1000.0));
        EXPECT_TRUE (SignalMeasure::allFinite (file.samples));
    };

    // The mix: both loopers heard, the low one more on the left, the high one
    // more on the right; the muted one not at all.
    {
        SCOPED_TRACE ("mix");
        EXPECT_TRUE (mixTake.result.warning.isEmpty()) << mixTake.result.warning;
        const auto mix = RecordedFile::read (mixTake.result.folder.getChildFile (AudioRecorder::mixFileName));
        check (mix);
        // Measures the middle half, away from both ends of the take: of 144000 samples, 72000
        // starting at 36000.
        const int start = mix.length() / 4;
        const int length = mix.length() / 2;
        const auto tone = [&] (int channel, double frequency)
        { return SignalMeasure::toneLevel (mix.samples, channel, frequency, rate, start, length); };

        EXPECT_GT (tone (0, 440.0), 0.02);
        EXPECT_GT (tone (1, 1320.0), 0.02);
        EXPECT_GT (tone (0, 440.0), tone (1, 440.0));
        EXPECT_GT (tone (1, 1320.0), tone (0, 1320.0));
        // An absent tone must stay 20 times below the limit for a heard one, 0.001 against 0.02.
        EXPECT_LT (tone (0, 880.0), 0.001);
        EXPECT_LT (tone (1, 880.0), 0.001);
    }

    // One file per object, all of one length: each holds its own object only.
    {
        SCOPED_TRACE ("multitrack");
        EXPECT_TRUE (stemTake.result.warning.isEmpty()) << stemTake.result.warning;
        const auto low = RecordedFile::read (stemTake.result.folder.getChildFile ("Low.wav"));
        const auto high = RecordedFile::read (stemTake.result.folder.getChildFile ("High.wav"));
        const auto silent = RecordedFile::read (stemTake.result.folder.getChildFile ("Silent.wav"));

        for (const auto* stem : { &low, &high, &silent })
        {
            check (*stem);
            // Stems may differ from Low by one device block at most.
            EXPECT_NEAR (stem->length(), low.length(), stemTake.blockSize);
        }

        const int start = low.length() / 4;
        const int length = low.length() / 2;
        EXPECT_GT (SignalMeasure::toneLevel (low.samples, 0, 440.0, rate, start, length), 0.02);
        EXPECT_LT (SignalMeasure::toneLevel (low.samples, 0, 1320.0, rate, start, length), 0.001);
        EXPECT_GT (SignalMeasure::toneLevel (high.samples, 1, 1320.0, rate, start, length), 0.02);
        EXPECT_LT (SignalMeasure::toneLevel (high.samples, 1, 440.0, rate, start, length), 0.001);
        // Compared without tolerance: a muted object still gets its file, but every sample in it
        // must be exactly zero.
        EXPECT_EQ (SignalMeasure::peakOfAllChannels (silent.samples), 0.0);
    }

    // Separate real-time takes cannot match to the sample, so half a second is allowed, 24000
    // samples at 48000 Hz.
    EXPECT_NEAR (RecordedFile::read (mixTake.result.folder.getChildFile (AudioRecorder::mixFileName)).length(),
                 RecordedFile::read (stemTake.result.folder.getChildFile ("Low.wav")).length(), rate * 0.5)
        << "both takes lasted about as long";
}
