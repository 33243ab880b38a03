#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/RecordedFile.h"
#include "support/SignalMeasure.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

#include <cmath>

// What the engine hands the recorder from its audio block: the final mix as the
// device hears it, or one stem per object with its mute, fades and Space
// switches, and the end of a take when the device stops.
namespace
{
// Half a step of a 24-bit sample, plus room for float rounding.
constexpr double sampleStep = 1.0e-6;

struct Recording
{
    explicit Recording (EngineHarness& harness)
        : h (harness)
        , settings (makeRecordingSettings (h.folder / "test.settings", h.folder / "takes"))
        , recorder (settings.get())
    {
    }

    ~Recording() { h.engine->setRecorder (nullptr); }

    bool start (bool stems, const std::vector<AudioRecorder::StemSource>& objects = {})
    {
        juce::String error;
        const bool started = recorder.start (stems, h.sampleRate, objects, error);
        EXPECT_TRUE (started) << error;
        h.engine->setRecorder (&recorder);
        return started;
    }

    RecordedFile file (const juce::String& name) const { return RecordedFile::read (take.folder.getChildFile (name)); }

    EngineHarness& h;
    std::unique_ptr<juce::PropertiesFile> settings;
    AudioRecorder recorder;
    AudioRecorder::TakeResult take;
};

// Steady level of one channel over whole blocks [firstBlock, lastBlock).
double levelOver (const RecordedFile& file, int channel, int firstBlock, int lastBlock, int blockSize)
{
    return SignalMeasure::rms (file.samples, channel, firstBlock * blockSize, (lastBlock - firstBlock) * blockSize);
}
} // namespace

// The mix file holds exactly what reached the device: after the Space's
// effects, the binaural decoder and the master, sample for sample.
TEST (AudioEngineRecording, MixTakeHoldsWhatTheDeviceHeard)
{
    struct Case
    {
        const char* name;
        double rate;
        int blockSize;
        bool spaceEffect;
        bool binaural;
    };

    const Case cases[] = {
        { "plain stereo", 48000.0, 512, false, false },
        { "odd blocks through a Space distortion", 44100.0, 333, true, false },
        { "binaural with a Space distortion", 96000.0, 64, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness h (c.rate, c.blockSize);
        h.add (h.makeDcLooper (0.05f, 0.0f));
        h.add (h.makeDcLooper (0.2f, 1.0f));

        if (c.spaceEffect)
        {
            auto distortion = EngineHarness::addEffect (h.space(), (int) EffectType::Distortion);
            distortion.setProperty (TreeKeys::drive, 0.8, nullptr);
        }

        if (c.binaural)
            h.composition.setOutputMode ((int) OutputMode::Binaural);

        h.start();
        h.play();
        Recording recording (h);
        ASSERT_TRUE (recording.start (false));

        const int numBlocks = 40;
        const auto heard = h.render (numBlocks);
        recording.take = recording.recorder.stop();
        EXPECT_TRUE (recording.take.warning.isEmpty()) << recording.take.warning;

        const auto mix = recording.file (AudioRecorder::mixFileName);
        ASSERT_TRUE (mix.readable);
        EXPECT_EQ (mix.bitsPerSample, 24);
        EXPECT_EQ (mix.numChannels, 2);
        EXPECT_EQ (mix.sampleRate, c.rate);
        ASSERT_EQ (mix.length(), numBlocks * c.blockSize);
        EXPECT_GT (SignalMeasure::peakOfAllChannels (heard), 0.01);
        EXPECT_LT (SignalMeasure::maxDifference (mix.samples, heard), sampleStep);
    }
}

// Each stem holds its own object: a muted one stays silent, an object of the
// Space being left fades out in its stem as the new Space's object fades in,
// and every stem keeps the length of the take.
TEST (AudioEngineRecording, StemsFollowMutesAndTheSpaceCrossfade)
{
    EngineHarness h;
    auto lead = h.add (h.makeDcLooper (0.05f, 0.0f));
    auto muted = h.makeDcLooper (0.05f, 0.5f);
    muted.setProperty (TreeKeys::muted, true, nullptr);
    h.add (muted);
    auto other = h.addSpace();
    auto incoming = h.add (h.makeDcLooper (0.05f, 1.0f), other);
    h.engine->setCrossfadeTime (0.1f);
    h.start();
    h.play();

    Recording recording (h);
    ASSERT_TRUE (
        recording.start (true, { { uuidOf (lead), "Lead" }, { uuidOf (muted), "Muted" }, { uuidOf (incoming), "Incoming" } }));

    const int block = h.blockSize;
    const int switchBlock = 10;
    const int numBlocks = 40;
    h.render (switchBlock);
    h.engine->setCurrentSpace (other);
    h.render (numBlocks - switchBlock);
    recording.take = recording.recorder.stop();
    EXPECT_TRUE (recording.take.warning.isEmpty()) << recording.take.warning;

    const auto leadStem = recording.file ("Lead.wav");
    const auto mutedStem = recording.file ("Muted.wav");
    const auto incomingStem = recording.file ("Incoming.wav");

    for (const auto* stem : { &leadStem, &mutedStem, &incomingStem })
    {
        ASSERT_TRUE (stem->readable);
        EXPECT_EQ (stem->bitsPerSample, 24);
        EXPECT_EQ (stem->numChannels, 2);
        EXPECT_EQ (stem->length(), numBlocks * block);
    }

    EXPECT_EQ (SignalMeasure::peakOfAllChannels (mutedStem.samples), 0.0);

    // Before the switch: the lead sounds on the left, the incoming object is silent.
    const double leadLevel = levelOver (leadStem, 0, 4, switchBlock, block);
    EXPECT_GT (leadLevel, 0.01);
    EXPECT_LT (levelOver (leadStem, 1, 4, switchBlock, block), 0.1 * leadLevel);
    EXPECT_EQ (SignalMeasure::firstAbove (incomingStem.samples, 1, 1.0e-6f), switchBlock * block);

    // After the fade (4800 samples): the lead is silent, the incoming object sounds on the right.
    const int fadeEnd = switchBlock * block + 4800;
    const int settled = fadeEnd / block + 1;
    EXPECT_LE (SignalMeasure::lastAbove (leadStem.samples, 0, 1.0e-6f), fadeEnd + block);
    const double incomingLevel = levelOver (incomingStem, 1, settled, numBlocks, block);
    EXPECT_NEAR (incomingLevel, leadLevel, 0.01 * leadLevel);

    // During the fade the two keep an equal power between them.
    double worstPower = 1.0;

    for (int i = switchBlock * block; i < fadeEnd; ++i)
    {
        const double out = leadStem.samples.getSample (0, i) / leadLevel;
        const double in = incomingStem.samples.getSample (1, i) / incomingLevel;
        const double power = out * out + in * in;

        if (std::abs (power - 1.0) > std::abs (worstPower - 1.0))
            worstPower = power;
    }

    EXPECT_NEAR (worstPower, 1.0, 0.02);
}

// A device that stops (and may come back at another rate) ends the take: its
// file keeps the rate it was recorded at, nothing after the stop is added,
// and the next stop tells why the take ended early.
TEST (AudioEngineRecording, DeviceStopEndsTheTake)
{
    EngineHarness h (48000.0, 512);
    h.add (h.makeDcLooper (0.05f, 0.0f));
    h.start();
    h.play();

    Recording recording (h);
    ASSERT_TRUE (recording.start (false));
    h.render (10);

    h.engine->audioDeviceStopped();
    EXPECT_FALSE (recording.recorder.isRecording());

    h.device = std::make_unique<OfflineAudioDevice> (44100.0, 256);
    h.blockSize = 256;
    h.engine->audioDeviceAboutToStart (h.device.get());
    h.render (10);

    recording.take = recording.recorder.stop();
    EXPECT_EQ (recording.take.warning, AudioRecorder::deviceStoppedText);

    const auto mix = recording.file (AudioRecorder::mixFileName);
    ASSERT_TRUE (mix.readable);
    EXPECT_EQ (mix.sampleRate, 48000.0);
    EXPECT_EQ (mix.length(), 10 * 512);
    EXPECT_GT (SignalMeasure::rms (mix.samples, 0, 5 * 512, 5 * 512), 0.01);
}

// Two Spaces of a damaged session may hold objects with the same uuid: while
// one fades into the other, their one stem still grows by one block per block.
TEST (AudioEngineRecording, AnObjectInBothSpacesOfACrossfadeKeepsItsStemInTime)
{
    EngineHarness h;
    auto here = h.add (h.makeDcLooper (0.05f, 0.0f));
    auto other = h.addSpace();
    auto twin = h.makeDcLooper (0.05f, 1.0f);
    twin.setProperty (TreeKeys::uuid, uuidOf (here), nullptr);
    h.add (twin, other);
    auto partner = h.add (h.makeDcLooper (0.05f, 0.5f), other);
    h.engine->setCrossfadeTime (0.2f);
    h.start();
    h.play();

    Recording recording (h);
    ASSERT_TRUE (
        recording.start (true, { { uuidOf (here), "Here" }, { uuidOf (twin), "Twin" }, { uuidOf (partner), "Partner" } }));
    h.render (5);
    h.engine->setCurrentSpace (other);
    h.render (35);
    recording.take = recording.recorder.stop();
    EXPECT_TRUE (recording.take.warning.isEmpty()) << recording.take.warning;

    const auto stem = recording.file ("Here.wav");
    const auto partnerStem = recording.file ("Partner.wav");
    ASSERT_TRUE (stem.readable);
    EXPECT_FALSE (recording.take.folder.getChildFile ("Twin.wav").exists());
    EXPECT_EQ (stem.length(), 40 * h.blockSize);
    EXPECT_EQ (partnerStem.length(), 40 * h.blockSize);
    // The partner starts sounding at the switch in its own stem; so does the twin in the shared one.
    EXPECT_EQ (SignalMeasure::firstAbove (partnerStem.samples, 0, 1.0e-6f), 5 * h.blockSize);
    EXPECT_GT (SignalMeasure::rms (stem.samples, 1, 30 * h.blockSize, 10 * h.blockSize), 0.01);
}
