/*
 * Records short takes through AudioRecorder and reads the WAV files back to compare them with what
 * was fed. Most tests share RecorderFixture, which the suites use under three alias names: it
 * starts a take, the test writes blocks on its own thread, stop() ends the take and returns its
 * folder and warning, and readWav loads the result. Sound is compared only after the length is
 * known to be right, because largestDifference indexes the recording by the fed signal's length.
 * Failure tests also look at what is left on disk, and the last suite checks where takes are put.
 */
#include "audio/recording/AudioRecorder.h"

#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include "support/AllocationCounter.h"
#include "support/FileContents.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <regex>

namespace
{
// One step of a 24-bit sample, where full scale is 1.0.
constexpr float oneStep = 1.0f / 8388608.0f;

// The zero defaults stand for a file that could not be read, so a caller sees a length of 0
// samples rather than an error.
struct WavContents
{
    double sampleRate = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;
};

// Reads the whole file into memory as floats. It can be called on a file that is still being
// written, in which case it returns as many samples as the header claims at that moment.
WavContents readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the `true` has the format delete that stream
    // if the file cannot be opened as WAV, so neither path leaks it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    WavContents contents;

    if (reader == nullptr)
        return contents;

    contents.sampleRate = reader->sampleRate;
    contents.numChannels = (int) reader->numChannels;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
    return contents;
}

// Returns the largest absolute gap between one recorded and one fed channel, walking the length of
// `fed`. The recording must hold at least recordedStart + that many samples, as getSample does not
// stretch or clip the range. Samples recorded beyond it are not looked at, so lengths need their
// own check.
float largestDifference (const juce::AudioBuffer<float>& recorded, int recordedChannel, const juce::AudioBuffer<float>& fed,
                         int fedChannel, int recordedStart = 0)
{
    float largest = 0;

    for (int i = 0; i < fed.getNumSamples(); ++i)
        largest = std::max (largest,
                            std::abs (recorded.getSample (recordedChannel, recordedStart + i) - fed.getSample (fedChannel, i)));

    return largest;
}

// A copy of `source` from `start`, `length` samples long.
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    // The range from `start` to `start + length` must lie inside `source`; copyFrom does not
    // shorten it.
    juce::AudioBuffer<float> part (source.getNumChannels(), length);

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, source, channel, start, length);

    return part;
}

// Where a WAV file says its chunks end: the end of the RIFF chunk (its size
// field plus 8), and the start and claimed size of its data chunk.
struct WavLayout
{
    // A dataStart of 0 means that no data chunk was found, since real data cannot begin before the
    // RIFF header.
    juce::int64 riffEnd = 0, dataStart = 0, dataBytes = 0;
};

// Walks the chunks by hand instead of using a format reader, because a reader may adjust sizes
// that do not match the file, and the raw header values are what the full-disk test has to see.
WavLayout readWavLayout (const juce::File& file)
{
    WavLayout layout;
    juce::FileInputStream in (file);

    // The comparison itself consumes the first four bytes, so the next read starts at the size
    // field. A file that failed to open is caught before anything is read from it.
    if (in.failedToOpen() || in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF"))
        return layout;

    // The size field is an unsigned 32-bit number; going through uint32 keeps sizes of 2 GB and
    // more from turning negative. It leaves out the four id bytes and its own four bytes, hence
    // the 8.
    layout.riffEnd = (juce::int64) (juce::uint32) in.readInt() + 8;
    in.readInt(); // "WAVE"

    while (!in.isExhausted())
    {
        const auto id = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();

        if (id == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            // The position is taken after both the id and the size were read, so it is that of the
            // first sample byte.
            layout.dataStart = in.getPosition();
            layout.dataBytes = size;
            break;
        }

        // RIFF chunks start at even offsets, so an odd-sized chunk is followed by one padding
        // byte: a size of 5 skips 5 + 1 = 6 bytes, a size of 6 skips 6.
        in.setPosition (in.getPosition() + size + (size & 1));
    }

    return layout;
}

// A recorder whose settings live in a temporary folder and whose clock stands
// still, so folder names are known in advance.
struct RecorderFixture : ::testing::Test
{
    RecorderFixture()
    {
        // The settings must exist and hold the recording folder before a test starts a take, and
        // the recorder gets a plain pointer to them, so they are made first.
        settings = std::make_unique<juce::PropertiesFile> (temp / "test.settings", juce::PropertiesFile::Options());
        settings->setValue (AudioRecorder::recordingDirKey, recordings.getFullPathName());
        recorder = std::make_unique<AudioRecorder> (settings.get());
        // The lambda needs no capture because fixedTime is static. With the clock still, a second
        // take in the same test meets a folder name that is already used and gets a suffix.
        recorder->setClock ([] { return fixedTime; });
    }

    // Feeds the buffer to the mix in blocks of the given size, as the engine would.
    void feedMix (const juce::AudioBuffer<float>& signal, int blockSize)
    {
        // The last block may be shorter than the others: 20000 samples in blocks of 333 give 60
        // full blocks (19980 samples) and one of 20.
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, signal.getNumSamples() - start);
            recorder->writeMix (slice (signal, start, length), length);
        }
    }

    // Starts a mix take with no stem sources and returns its folder.
    juce::File startMix (double sampleRate = 48000.0)
    {
        juce::String error;
        // EXPECT and not ASSERT, because the fatal form can only be used in functions that return
        // void. A failed start therefore shows here, and the test runs on.
        EXPECT_TRUE (recorder->start (false, sampleRate, {}, error)) << error;
        return recorder->getTakeFolder();
    }

    // juce::Time counts months from 0, so the 2 here is March and becomes 03 in the folder name
    // below.
    static inline const juce::Time fixedTime{ 2024, 2, 5, 14, 7, 9 }; // 5 March 2024, 14:07:09 local time
    static inline const juce::String fixedFolderName{ "Session_2024-03-05_14-07-09" };

    // The order of these members matters. `recordings` is built from `temp`, and destruction runs
    // backwards, so the recorder goes before the settings it points to and the folder goes last.
    TempFolder temp;
    juce::File recordings = temp / "Takes";
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<AudioRecorder> recorder;
};

//==============================================================================
using AudioRecorderMix = RecorderFixture;

// The block sizes cover a divisor-free case (333), a small one and a larger one; none of them
// divides 20000, so each take also ends with a short block.
TEST_F (AudioRecorderMix, WritesWhatWasFedAsStereo24BitAtTheStartRate)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };

    // All three takes run on one recorder, so the rate of an earlier take must not stick to a
    // later one. The folder is taken from startMix because only the first carries the plain fixed
    // name.
    for (const auto& c : { Case{ 44100.0, 64 }, Case{ 48000.0, 333 }, Case{ 96000.0, 1024 } })
    {
        SCOPED_TRACE (c.sampleRate);
        const auto folder = startMix (c.sampleRate);
        // Each channel has its own noise, so a swapped or repeated channel shows.
        auto signal = TestSignals::noise (2, 20000, 0.9f, 7);
        feedMix (signal, c.blockSize);

        const auto result = recorder->stop();
        EXPECT_EQ (result.folder, folder);
        EXPECT_TRUE (result.warning.isEmpty()) << result.warning;
        EXPECT_EQ (fileNamesIn (folder), juce::StringArray ("Mix.wav"));

        const auto wav = readWav (folder.getChildFile ("Mix.wav"));
        EXPECT_EQ (wav.sampleRate, c.sampleRate);
        EXPECT_EQ (wav.numChannels, 2);
        EXPECT_EQ (wav.bitsPerSample, 24);
        ASSERT_EQ (wav.samples.getNumSamples(), signal.getNumSamples());
        // Rounding a float to 24 bits may move it by a fraction of a step, so exact equality would
        // be too strict, while a whole step still exposes any audible change.
        EXPECT_LE (largestDifference (wav.samples, 0, signal, 0), oneStep);
        EXPECT_LE (largestDifference (wav.samples, 1, signal, 1), oneStep);
    }
}

TEST_F (AudioRecorderMix, TakeFolderIsNamedAfterTheStartTimeInTheRecordingFolder)
{
    EXPECT_EQ (startMix(), recordings.getChildFile (fixedFolderName));

    // With the real clock the name follows the same pattern and the current time.
    recorder->stop();
    // The take under the fixed clock has to be stopped before this point, since a start during a
    // running take is refused.
    recorder->setClock ([] { return juce::Time::getCurrentTime(); });
    // Read before the start so that it can serve as the reference for the time in the name.
    const auto before = juce::Time::getCurrentTime();
    const auto name = startMix().getFileName();
    recorder->stop();

    const std::regex pattern (R"(Session_(\d{4})-(\d\d)-(\d\d)_(\d\d)-(\d\d)-(\d\d))");
    std::smatch parts;
    // The matches in `parts` point into this string, so it needs a name and must live as long as
    // they are used.
    const auto text = name.toStdString();
    ASSERT_TRUE (std::regex_match (text, parts, pattern)) << text;
    // The month in the name counts from 1 and juce::Time counts from 0, so 03 is passed as 2.
    const juce::Time named (std::stoi (parts[1]), std::stoi (parts[2]) - 1, std::stoi (parts[3]), std::stoi (parts[4]),
                            std::stoi (parts[5]), std::stoi (parts[6]));
    // The name drops fractions of a second: a start at 10.9 s is named 10 and lies 0.9 s before
    // the reference. Two seconds allow for that and for a slow start.
    EXPECT_LE (std::abs ((named - before).inSeconds()), 2.0);
}

// The lengths differ and the second take is shorter than the first, so samples left over from, or
// appended to, an earlier take would change a file's length as well as its level.
TEST_F (AudioRecorderMix, TakesStartedInTheSameSecondGetTheirOwnFoldersAndFiles)
{
    const auto first = TestSignals::dc (2, 4000, 0.25f);
    const auto second = TestSignals::dc (2, 1000, -0.5f);
    const auto third = TestSignals::dc (2, 2500, 0.75f);
    juce::Array<juce::File> folders;

    for (const auto* signal : { &first, &second, &third })
    {
        folders.add (startMix());
        feedMix (*signal, 512);
        recorder->stop();
    }

    EXPECT_EQ (folders[0].getFileName(), fixedFolderName);
    // The first take has no number, so counting begins at _2.
    EXPECT_EQ (folders[1].getFileName(), fixedFolderName + "_2");
    EXPECT_EQ (folders[2].getFileName(), fixedFolderName + "_3");

    // Each file holds its own take only, not the earlier ones before it.
    const std::pair<int, const juce::AudioBuffer<float>*> expected[] = { { 0, &first }, { 1, &second }, { 2, &third } };

    for (const auto& [index, signal] : expected)
    {
        const auto wav = readWav (folders[index].getChildFile ("Mix.wav"));
        ASSERT_EQ (wav.samples.getNumSamples(), signal->getNumSamples());
        EXPECT_LE (largestDifference (wav.samples, 0, *signal, 0), oneStep);
    }
}

// A mono block of 1000 samples is followed by a stereo block of 4, so index i of the second block
// lands at frame 1000 + i of the file.
TEST_F (AudioRecorderMix, OneChannelBlocksFillBothChannelsAndNonFiniteSamplesBecomeSilence)
{
    const auto folder = startMix();
    auto mono = TestSignals::ramp (1, 1000);
    recorder->writeMix (mono, 1000);

    auto broken = TestSignals::dc (2, 4, 0.5f);
    // One bad sample in each channel, at different places: frame 1001 on the left and frame 1002
    // on the right.
    broken.setSample (0, 1, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (1, 2, std::numeric_limits<float>::infinity());
    recorder->writeMix (broken, 4);
    recorder->stop();

    const auto wav = readWav (folder.getChildFile ("Mix.wav"));
    ASSERT_EQ (wav.samples.getNumSamples(), 1004);
    EXPECT_LE (largestDifference (wav.samples, 0, mono, 0), oneStep);
    EXPECT_LE (largestDifference (wav.samples, 1, mono, 0), oneStep);
    EXPECT_EQ (wav.samples.getSample (0, 1001), 0.0f);
    EXPECT_EQ (wav.samples.getSample (1, 1002), 0.0f);
    // The sample just before the NaN keeps its level, so a bad sample does not silence the whole
    // block.
    EXPECT_NEAR (wav.samples.getSample (0, 1000), 0.5f, oneStep);
}

// The refused call asks for another mode and another rate, so anything it changed before refusing
// would show in getMode, in the file's rate or as a second folder.
TEST_F (AudioRecorderMix, SecondStartIsRefusedAndTheRunningTakeGoesOn)
{
    const auto folder = startMix();
    const auto signal = TestSignals::noise (2, 3000, 0.5f);
    feedMix (slice (signal, 0, 1000), 256);

    juce::String error;
    EXPECT_FALSE (recorder->start (true, 44100.0, { { "1234567890", "Kick" } }, error));
    EXPECT_EQ (error, "Already recording.");
    EXPECT_TRUE (recorder->isRecording());
    EXPECT_EQ (recorder->getMode(), AudioRecorder::mixMode);

    // The arguments are a start and a length: samples 1000 to 2999 follow the 1000 fed before the
    // refused start, and the file must hold all 3000 without a gap.
    feedMix (slice (signal, 1000, 2000), 256);
    recorder->stop();

    const auto wav = readWav (folder.getChildFile ("Mix.wav"));
    EXPECT_EQ (wav.sampleRate, 48000.0);
    ASSERT_EQ (wav.samples.getNumSamples(), 3000);
    EXPECT_LE (largestDifference (wav.samples, 1, signal, 1), oneStep);
    EXPECT_EQ (fileNamesIn (recordings), juce::StringArray (fixedFolderName));
}

// Three blocks of 512 are written but only the middle one falls inside a take. The early one must
// not wait in a queue for the next take to pick up.
TEST_F (AudioRecorderMix, WritesWhileIdleOrAfterStopAreIgnored)
{
    const auto block = TestSignals::dc (2, 512, 0.5f);
    recorder->writeMix (block, 512);
    const auto folder = startMix();
    recorder->writeMix (block, 512);
    recorder->stop();
    recorder->writeMix (block, 512);

    EXPECT_EQ (readWav (folder.getChildFile ("Mix.wav")).samples.getNumSamples(), 512);
}

TEST_F (AudioRecorderMix, SamplesThatDidNotFitAreReportedAndKeptAsSilence)
{
    // A block larger than the whole queue can never fit, however fast the disk is.
    const auto folder = startMix();
    // A short block that does fit comes first, to show that sound queued before the loss is kept
    // and the silence begins exactly after it, at frame 100.
    const auto before = TestSignals::dc (2, 100, 0.25f);
    const auto tooLarge = TestSignals::dc (2, AudioRecorder::fifoSamples + 1000, 0.5f);
    recorder->writeMix (before, 100);
    recorder->writeMix (tooLarge, tooLarge.getNumSamples());

    const auto result = recorder->stop();
    // The whole block counts as lost, not only the 1000 samples by which it exceeds the queue: a
    // block goes in complete or not at all.
    const auto lost = juce::String (tooLarge.getNumSamples());
    EXPECT_EQ (result.warning,
               "Lost " + lost + " samples in Mix.wav because the disk could not keep up; silence stands in for them.");

    // The file keeps its length, so it stays in time with the other takes.
    const auto wav = readWav (folder.getChildFile ("Mix.wav"));
    ASSERT_EQ (wav.samples.getNumSamples(), 100 + tooLarge.getNumSamples());
    EXPECT_LE (largestDifference (wav.samples, 0, before, 0), oneStep);
    EXPECT_EQ (wav.samples.getMagnitude (100, tooLarge.getNumSamples()), 0.0f);
}

// deviceStopped() ends the take by itself, and the next stop() reports it once. The file is read
// before stop() is called, so it must already be complete by then.
TEST_F (AudioRecorderMix, DeviceStopEndsTheTakeWithItsRateAndTellsTheNextStop)
{
    const auto folder = startMix (48000.0);
    feedMix (TestSignals::dc (2, 2048, 0.5f), 512);

    recorder->deviceStopped();
    EXPECT_FALSE (recorder->isRecording());
    // The device may come back at another rate; nothing more reaches the file.
    recorder->writeMix (TestSignals::dc (2, 512, 0.5f), 512);

    const auto wav = readWav (folder.getChildFile ("Mix.wav"));
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.samples.getNumSamples(), 2048);

    const auto result = recorder->stop();
    EXPECT_EQ (result.folder, folder);
    EXPECT_EQ (result.warning, "The recording stopped because the audio device stopped.");
    // The warning belongs to one take and is handed out once; a further stop() returns none.
    EXPECT_TRUE (recorder->stop().warning.isEmpty());

    // A device stop while idle changes nothing.
    recorder->deviceStopped();
    EXPECT_TRUE (recorder->stop().warning.isEmpty());
}

// A take cut short by a crash or a power cut, before its files were closed:
// each file reads up to its last second, because the header's sizes follow the
// file while it grows. Read here while the recorder still holds the files open,
// which is how a killed program leaves them.
TEST_F (AudioRecorderMix, AnUnfinishedTakeReadsUpToItsLastSecond)
{
    const juce::String lead{ "aaaaaaaa1111" }, quiet{ "bbbbbbbb2222" };
    // A second and a quarter at 48 kHz, all of it at once (it fits the queues).
    const auto signal = TestSignals::noise (2, 60000, 0.5f, 11);

    // The same calls are made in both modes. Those that do not belong to the running mode must
    // have no effect, or a file would grow past the 60000 samples expected.
    for (const bool stems : { false, true })
    {
        SCOPED_TRACE (stems ? "stems" : "mix");
        juce::String error;
        ASSERT_TRUE (recorder->start (stems, 48000.0, { { lead, "Lead" }, { quiet, "Quiet" } }, error)) << error;
        const auto folder = recorder->getTakeFolder();

        recorder->writeMix (signal, signal.getNumSamples());
        recorder->writeStem (lead, signal, signal.getNumSamples());
        recorder->writeSilenceForOtherStems (signal.getNumSamples());

        const auto files = stems ? juce::StringArray ("Lead.wav", "Quiet.wav") : juce::StringArray ("Mix.wav");
        // Samples reach the disk some time after the write calls return, so the test polls. The
        // limit of 30 seconds is shared by the files of one take and only matters when something
        // is broken.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000u;

        for (const auto& name : files)
        {
            WavContents wav;

            // Each round opens the file afresh to see its current header. A file that cannot be
            // read yet counts as 0 samples and is simply tried again.
            while ((wav = readWav (folder.getChildFile (name))).samples.getNumSamples() < signal.getNumSamples()
                   && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (20);

            SCOPED_TRACE (name);
            EXPECT_EQ (wav.sampleRate, 48000.0);
            ASSERT_EQ (wav.samples.getNumSamples(), signal.getNumSamples()) << "the header does not follow the file";

            // The quiet stem was given silence, so only its length is of interest.
            if (name != "Quiet.wav")
            {
                EXPECT_LE (largestDifference (wav.samples, 1, signal, 1), oneStep);
            }
        }

        const auto result = recorder->stop();
        EXPECT_TRUE (result.warning.isEmpty()) << result.warning;
        // Closing the files must neither add nor drop samples compared with what was readable
        // before.
        EXPECT_EQ (readWav (folder.getChildFile (files[0])).samples.getNumSamples(), signal.getNumSamples());
    }
}

// Runs each write call in both modes, including those the running mode ignores and one for a uuid
// that the take does not know, since the audio thread can make any of them.
TEST_F (AudioRecorderMix, AudioThreadCallsDoNotAllocate)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    // The block and the strings are made before counting begins, because building them allocates.
    const auto block = TestSignals::noise (2, 512, 0.5f);
    const juce::String kick{ "aaaaaaaa11111111" }, pad{ "bbbbbbbb22222222" }, absent{ "cccccccc33333333" };
    juce::String error;

    for (const bool stems : { false, true })
    {
        ASSERT_TRUE (recorder->start (stems, 48000.0, { { kick, "Kick" }, { pad, "Pad" } }, error)) << error;
        {
            // The counter lives in its own scope, between start() and stop(), which are free to
            // allocate.
            const AllocationCounter counter;

            for (int i = 0; i < 20; ++i)
            {
                recorder->writeMix (block, 512);
                recorder->writeStem (kick, block, 512);
                recorder->writeStemSilence (pad, 512);
                recorder->writeStem (absent, block, 512);
                recorder->writeSilenceForOtherStems (512);
            }

            EXPECT_EQ (counter.getCount(), 0);
        }
        recorder->stop();
    }
}

//==============================================================================
using AudioRecorderStems = RecorderFixture;

// Two rules keep names apart. Objects that share the same name all get the start of their uuid, as
// with the two Pads. Names that differ but become equal through cleaning or shortening leave the
// plain form to the first object, and only the later ones get a suffix.
TEST_F (AudioRecorderStems, FileNamesFollowTheObjectNames)
{
    struct Case
    {
        const char* what;
        std::vector<AudioRecorder::StemSource> objects;
        std::vector<juce::String> files;
    };

    // A file name holds at most 255 bytes; this character takes 3 of them.
    const auto n = [] (int count) { return juce::String::repeatedString ("n", count); };
    // With ".wav" taking 4 of the 255 bytes, 251 remain: 251 plain letters, or 83 of these
    // characters (249 bytes), as an 84th would be split. A suffix of "_" and 8 uuid characters
    // takes 9 more and leaves 242 bytes, so 242 letters or 80 characters (240 bytes).
    const auto cjk = [] (int count) { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"), count); };

    // The expected files are listed in sorted order and not in the order of the objects: Bass is
    // given last and expected first.
    const Case cases[] = {
        { "distinct names", { { "aaaaaaaa1111", "Kick" }, { "bbbbbbbb2222", "Snare" } }, { "Kick.wav", "Snare.wav" } },
        { "a repeated name gets the start of each uuid",
          { { "aaaaaaaa1111", "Pad" }, { "bbbbbbbb2222", "Pad" }, { "cccccccc3333", "Bass" } },
          { "Bass.wav", "Pad_aaaaaaaa.wav", "Pad_bbbbbbbb.wav" } },
        { "characters a file name cannot hold",
          { { "aaaaaaaa1111", "a/b" }, { "bbbbbbbb2222", "c:d" }, { "cccccccc3333", "e\\f*g?h\"i<j>k|l" } },
          { "a_b.wav", "c_d.wav", "e_f_g_h_i_j_k_l.wav" } },
        { "unnamed objects", { { "aaaaaaaa1111", "" } }, { "Untitled.wav" } },
        { "several unnamed objects",
          { { "aaaaaaaa1111", "" }, { "bbbbbbbb2222", "" } },
          { "Untitled_aaaaaaaa.wav", "Untitled_bbbbbbbb.wav" } },
        { "names that meet only once cleaned",
          { { "aaaaaaaa1111", "a/b" }, { "bbbbbbbb2222", "a_b" }, { "cccccccc3333", "a:b" } },
          { "a_b.wav", "a_b_bbbbbbbb.wav", "a_b_cccccccc.wav" } },
        { "an object listed twice gets one stem", { { "aaaaaaaa1111", "Lead" }, { "aaaaaaaa1111", "Lead" } }, { "Lead.wav" } },
        { "a name that looks like a path stays inside the take folder, in sight",
          { { "aaaaaaaa1111", "../../escape" } },
          { "___.._escape.wav" } },
        { "a name that begins with a dot makes no hidden file",
          { { "aaaaaaaa1111", "." }, { "bbbbbbbb2222", ".hidden" }, { "cccccccc3333", "a.b." } },
          { "_.wav", "_hidden.wav", "a.b..wav" } },
        { "control characters, a line break included, are not kept",
          { { "aaaaaaaa1111", juce::String (juce::CharPointer_UTF8 ("Line\nBreak\tTab\x01\x7f"
                                                                    "C1\xc2\x85"
                                                                    "end")) } },
          { "Line_Break_Tab__C1_end.wav" } },
        { "a name longer than a file name can be is shortened", { { "aaaaaaaa1111", n (300) } }, { n (251) + ".wav" } },
        { "a long name is cut between its characters", { { "aaaaaaaa1111", cjk (100) } }, { cjk (83) + ".wav" } },
        { "long names that meet once shortened stay apart",
          { { "aaaaaaaa1111", n (300) + "A" }, { "bbbbbbbb2222", n (300) + "B" } },
          { n (242) + "_bbbbbbbb.wav", n (251) + ".wav" } },
        { "a repeated long name keeps the start of each uuid",
          { { "aaaaaaaa1111", cjk (100) }, { "bbbbbbbb2222", cjk (100) } },
          { cjk (80) + "_aaaaaaaa.wav", cjk (80) + "_bbbbbbbb.wav" } },
    };

    // Taken by reference because the folder count below works out the case's index from its
    // address.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        ASSERT_TRUE (recorder->start (true, 48000.0, c.objects, error)) << error;
        EXPECT_EQ (recorder->getMode(), AudioRecorder::stemMode);
        // Nothing is written between start and stop, so the stem files must exist even for an
        // empty take.
        const auto folder = recorder->stop().folder;

        juce::StringArray expected;
        for (const auto& file : c.files)
            expected.add (file);

        EXPECT_EQ (fileNamesIn (folder), expected);
        // Each case adds one take folder, so the third case (index 2) must find 3 entries. A file
        // that landed beside the take folders would raise the count.
        EXPECT_EQ (fileNamesIn (recordings).size(), (int) (&c - cases) + 1) << "nothing written outside the take folder";
    }
}

// The seven blocks give 7 * 333 = 2331 samples, and the unfinished eighth brings the lead to 2431.
// stop() must pad the other stems by those 100 so that all files end together.
TEST_F (AudioRecorderStems, EveryStemHasTheSameLengthAndItsOwnSound)
{
    // A sounding object, a muted one, one of another Space that is never fed,
    // and one listed twice (which must not get twice the silence).
    const juce::String lead{ "aaaaaaaa1111" }, muted{ "bbbbbbbb2222" }, elsewhere{ "cccccccc3333" };
    juce::String error;
    ASSERT_TRUE (recorder->start (
        true, 44100.0, { { lead, "Lead" }, { muted, "Muted" }, { elsewhere, "Elsewhere" }, { muted, "Muted" } }, error))
        << error;
    const auto folder = recorder->getTakeFolder();

    const auto signal = TestSignals::noise (2, 7 * 333, 0.8f, 3);

    for (int block = 0; block < 7; ++block)
    {
        recorder->writeStem (lead, slice (signal, block * 333, 333), 333);
        recorder->writeStemSilence (muted, 333);
        // Comes last in each block, because it fills only the stems that got nothing in this
        // block. Muted was served just before and must not be served again, while Elsewhere gets
        // all of its silence here.
        recorder->writeSilenceForOtherStems (333);
    }

    // The take ends in the middle of a block: only the first object got it.
    recorder->writeStem (lead, TestSignals::dc (2, 100, 0.5f), 100);
    const auto result = recorder->stop();
    EXPECT_TRUE (result.warning.isEmpty()) << result.warning;

    const auto leadWav = readWav (folder.getChildFile ("Lead.wav"));
    ASSERT_EQ (leadWav.samples.getNumSamples(), 7 * 333 + 100);
    // The comparison ends with `signal`, so it covers the seven full blocks and not the 100 extra
    // samples.
    EXPECT_LE (largestDifference (leadWav.samples, 0, signal, 0), oneStep);
    EXPECT_LE (largestDifference (leadWav.samples, 1, signal, 1), oneStep);

    for (const auto* name : { "Muted.wav", "Elsewhere.wav" })
    {
        SCOPED_TRACE (name);
        const auto wav = readWav (folder.getChildFile (name));
        EXPECT_EQ (wav.sampleRate, 44100.0);
        EXPECT_EQ (wav.bitsPerSample, 24);
        EXPECT_EQ (wav.samples.getNumSamples(), 7 * 333 + 100);
        EXPECT_EQ (wav.samples.getMagnitude (0, wav.samples.getNumSamples()), 0.0f);
    }
}

// Uses the form that is told which objects were fed. The other object is listed twice, so silence
// given per list entry instead of per stem would make its file 40000 samples long.
TEST_F (AudioRecorderStems, OtherStemsGetSilenceFromTheListOfFedObjects)
{
    const juce::String fed{ "aaaaaaaa1111" }, other{ "bbbbbbbb2222" };
    juce::String error;
    ASSERT_TRUE (recorder->start (true, 48000.0, { { fed, "Fed" }, { other, "Other" }, { other, "Other" } }, error));
    const auto folder = recorder->getTakeFolder();

    const auto mono = TestSignals::ramp (1, 20000);
    recorder->writeStem (fed, mono, 20000);
    recorder->writeSilenceForOtherStems (juce::StringArray (fed), 20000);
    recorder->stop();

    const auto fedWav = readWav (folder.getChildFile ("Fed.wav"));
    EXPECT_LE (largestDifference (fedWav.samples, 1, mono, 0), oneStep);
    EXPECT_EQ (readWav (folder.getChildFile ("Other.wav")).samples.getNumSamples(), 20000);
}

// A feeder far faster than real time (the offline renderer) that waits for
// room before each block loses nothing, in any file.
TEST_F (AudioRecorderStems, AFeederThatWaitsForRoomLosesNothing)
{
    const juce::String lead{ "aaaaaaaa1111" }, quiet{ "bbbbbbbb2222" };
    EXPECT_EQ (recorder->getRoomForSamples(), 0) << "no take, no room";

    juce::String error;
    ASSERT_TRUE (recorder->start (true, 48000.0, { { lead, "Lead" }, { quiet, "Quiet" } }, error)) << error;
    const auto folder = recorder->getTakeFolder();

    const int blockSize = 4096;
    const int numBlocks = 500; // about 43 seconds at 48 kHz
    const auto block = TestSignals::ramp (2, blockSize);

    for (int i = 0; i < numBlocks; ++i)
    {
        // One check covers both writes below, which put 4096 samples into each stem, so the answer
        // has to hold for every file of the take. Without the wait the loop would outrun the disk
        // and lose blocks.
        while (recorder->getRoomForSamples() < blockSize)
            juce::Thread::sleep (1);

        recorder->writeStem (lead, block, blockSize);
        recorder->writeSilenceForOtherStems (blockSize);
    }

    const auto result = recorder->stop();
    EXPECT_TRUE (result.warning.isEmpty()) << result.warning;

    const auto leadWav = readWav (folder.getChildFile ("Lead.wav"));
    ASSERT_EQ (leadWav.samples.getNumSamples(), numBlocks * blockSize);
    // Only the last block is compared, from sample 499 * 4096 = 2043904 on. The empty warning and
    // the full length speak for the blocks before it.
    EXPECT_LE (largestDifference (leadWav.samples, 0, block, 0, (numBlocks - 1) * blockSize), oneStep);
    EXPECT_EQ (readWav (folder.getChildFile ("Quiet.wav")).samples.getNumSamples(), numBlocks * blockSize);
}

// The objects a take records are those of every Space, Paths included, in
// Space order and then in the order of each Space's objects.
TEST (AudioRecorderObjects, EveryObjectOfEverySpaceIsListed)
{
    // Declared before the composition, which keeps a pointer to it, so that it is destroyed after
    // it.
    juce::UndoManager undo;
    Composition composition (&undo);
    composition.insertSpace (createDefaultSpace ("Second", juce::Colours::red), -1);
    composition.insertSpace (createDefaultSpace ("Third", juce::Colours::blue), -1);

    // Appends a default object to the Space at the given index and returns its uuid for the later
    // comparison. The null undo manager keeps the change out of the undo history.
    const auto add = [&composition] (int space, const juce::String& name, int type)
    {
        auto object = createDefaultSpaceObject (name, type);
        composition.getSpace (space).getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
        return object[TreeKeys::uuid].toString();
    };

    // The objects are added out of Space order on purpose for the check: a list in order of
    // creation would begin with Pad, while the expected one ends with it.
    const auto third = add (2, "Pad", (int) ObjectType::Granular);
    const auto first = add (0, "Kick", (int) ObjectType::WaveLooper);
    const auto path = add (0, "Path", (int) ObjectType::Path);
    const auto unnamed = add (1, "", (int) ObjectType::StepSequencer);
    // A child that is not an object must be passed over, so the list has 4 entries and not 5.
    composition.getSpace (1).getChildWithName (TreeKeys::objects).appendChild (juce::ValueTree ("somethingElse"), nullptr);

    const auto listed = AudioRecorder::everyObjectOf (composition);
    // Fatal on a mismatch, because the loop below runs to listed.size() and would read past
    // `expected` if there were more than four.
    ASSERT_EQ (listed.size(), 4u);
    const std::pair<juce::String, juce::String> expected[] = { { first, "Kick" },
                                                               { path, "Path" },
                                                               { unnamed, "" },
                                                               { third, "Pad" } };

    for (size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ (listed[i].uuid, expected[i].first);
        EXPECT_EQ (listed[i].name, expected[i].second);
    }
}

//==============================================================================
using AudioRecorderFailures = RecorderFixture;

// No folder can be created below a plain file, so start() fails at its first step on disk. The
// blocking file must keep its content.
TEST_F (AudioRecorderFailures, FolderThatCannotBeMadeIsReportedWithItsPath)
{
    // A plain file where the recording folder should be.
    const auto blocker = temp / "NotAFolder";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    settings->setValue (AudioRecorder::recordingDirKey, blocker.getFullPathName());

    juce::String error;
    EXPECT_FALSE (recorder->start (false, 48000.0, {}, error));
    EXPECT_EQ (error, "Could not create session directory: " + blocker.getChildFile (fixedFolderName).getFullPathName());
    EXPECT_FALSE (recorder->isRecording());
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST_F (AudioRecorderFailures, StemFileThatCannotBeMadeLeavesNothingBehind)
{
    // Takes go into a folder so deep that the path of a file with a long name
    // in it is longer than any path the system takes (4096 bytes); a short
    // name still fits.
    auto deep = temp.getFile();

    // Each round adds a separator and up to 200 letters, and the last part is sized to the
    // remainder, so the path ends at 3880 or 3881 characters.
    while (deep.getFullPathName().length() < 3880)
        deep =
            deep.getChildFile (juce::String::repeatedString ("d", juce::jlimit (1, 200, 3880 - deep.getFullPathName().length())));

    ASSERT_TRUE (deep.createDirectory().wasOk());
    settings->setValue (AudioRecorder::recordingDirKey, deep.getFullPathName());
    // With ".wav" the name has 209 bytes, below the 255 at which names are shortened, so only the
    // full path is too long. From 3881, the take folder adds 28 and the file 210, which makes
    // 4119; for Kick.wav it is 3918.
    const auto longName = "Snare" + juce::String::repeatedString ("s", 200);

    juce::String error;
    // Kick comes first and its file can be made, so the failure of the second one has to undo work
    // already done.
    EXPECT_FALSE (recorder->start (true, 48000.0, { { "aaaaaaaa1111", "Kick" }, { "bbbbbbbb2222", longName } }, error));
    EXPECT_EQ (error, "Could not create file: " + longName + ".wav");
    EXPECT_FALSE (recorder->isRecording());
    // The listing includes folders, so an empty one means that the take folder is gone along with
    // Kick.wav.
    EXPECT_TRUE (fileNamesIn (deep).isEmpty());

    // The recorder is usable again at once.
    ASSERT_TRUE (recorder->start (true, 48000.0, { { "aaaaaaaa1111", "Kick" } }, error)) << error;
    EXPECT_EQ (fileNamesIn (recorder->stop().folder), juce::StringArray ("Kick.wav"));
}

// A disk that fills during a take: the files are cut, and the take must not
// end as if nothing happened. The size limit makes every write past it fail as
// on a full disk; these takes are short enough that the cut falls in the last
// bytes written when the files are closed, which no write call sees fail.
TEST_F (AudioRecorderFailures, AFileCutShortByAFullDiskIsReportedWhenTheTakeEnds)
{
    const juce::String lead{ "aaaaaaaa1111" }, pad{ "bbbbbbbb2222" };
    // Stereo at 3 bytes per sample makes 4000 * 6 = 24000 bytes, well past the limit of 10000 set
    // below.
    const auto block = TestSignals::noise (2, 4000, 0.5f);

    for (const bool stems : { false, true })
    {
        SCOPED_TRACE (stems ? "stems" : "mix");
        juce::String error;
        AudioRecorder::TakeResult result;
        {
            // The limit has to last until stop() has returned, because the final bytes are written
            // while the files are closed. The scope then lifts it before the results are examined.
            const ScopedFileSizeLimit limit (10000);
            ASSERT_TRUE (limit.isActive());
            ASSERT_TRUE (recorder->start (stems, 48000.0, { { lead, "Lead" }, { pad, "Pad" } }, error)) << error;
            recorder->writeMix (block, block.getNumSamples());
            recorder->writeStem (lead, block, block.getNumSamples());
            recorder->writeSilenceForOtherStems (block.getNumSamples());
            result = recorder->stop();
        }

        const auto files = stems ? juce::StringArray ("Lead.wav", "Pad.wav") : juce::StringArray ("Mix.wav");

        for (const auto& name : files)
        {
            const auto file = result.folder.getChildFile (name);
            EXPECT_LE (file.getSize(), 10000);
            EXPECT_TRUE (result.warning.contains ("Could not write all of " + name + "; the disk may be full."))
                << name << ": " << result.warning;

            // The header counts what the file holds, so every player reads the
            // take up to where the disk ran out and finds no missing bytes.
            const auto header = readWavLayout (file);
            // Without a data chunk the sums below would compare zeros, so the test ends here.
            ASSERT_GT (header.dataStart, 0) << name;
            EXPECT_EQ (header.riffEnd, file.getSize()) << name;
            // The data chunk must reach exactly to the end of the file: a larger claim would
            // promise missing bytes, a smaller one would leave stray bytes behind the last frame.
            EXPECT_EQ (header.dataStart + header.dataBytes, file.getSize()) << name;
            EXPECT_EQ (header.dataBytes % 6, 0) << name << ": whole stereo 24-bit frames";
            EXPECT_GT (header.dataBytes, 0) << name << ": what reached the disk is kept";
            // The reader has to agree with the header. At 6 bytes a frame, 10000 bytes hold fewer
            // than 1667 of the 4000 frames fed.
            EXPECT_EQ (readWav (file).samples.getNumSamples(), header.dataBytes / 6) << name;
        }
    }
}

// Both modes are tried because they report the failure in different words. NaN is included because
// it compares false with everything, so a plain test for rate <= 0 would let it through.
TEST_F (AudioRecorderFailures, SampleRateNoFileCanHoldIsRefused)
{
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        juce::String error;
        EXPECT_FALSE (recorder->start (false, rate, {}, error));
        EXPECT_EQ (error, "Could not create WAV writer for Mix.wav");
        EXPECT_FALSE (recorder->start (true, rate, { { "aaaaaaaa1111", "Kick" } }, error));
        EXPECT_EQ (error, "Could not create WAV writer for: Kick.wav");
        // The take folder must not stay behind either, after the mix attempt or the stem attempt.
        EXPECT_TRUE (fileNamesIn (recordings).isEmpty());
    }
}

//==============================================================================
TEST (AudioRecorderFolder, WithoutAFolderSettingTakesGoToTheDocumentsFolder)
{
    const auto fallback = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Oskra Recordings");
    TempFolder temp;
    juce::PropertiesFile settings (temp / "test.settings", juce::PropertiesFile::Options());

    // A recorder may have no settings at all, and settings may lack the key; both lead to the same
    // fallback folder.
    EXPECT_EQ (AudioRecorder::recordingsFolderFor (nullptr), fallback);
    EXPECT_EQ (AudioRecorder::recordingsFolderFor (&settings), fallback);

    struct Case
    {
        juce::String stored;
        juce::File expected;
    };

    // Only an absolute path is accepted. A relative one has no fixed meaning, as it would depend
    // on the working directory, so it is treated like an empty entry.
    for (const auto& c :
         { Case{ "", fallback }, Case{ "relative/place", fallback }, Case{ (temp / "Mine").getFullPathName(), temp / "Mine" } })
    {
        // Each round overwrites the value of the one before, so the cases do not depend on their
        // order.
        settings.setValue (AudioRecorder::recordingDirKey, c.stored);
        EXPECT_EQ (AudioRecorder::recordingsFolderFor (&settings), c.expected) << c.stored;
    }
}
} // namespace
