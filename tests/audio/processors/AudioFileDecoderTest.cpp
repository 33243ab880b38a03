// Audio files from anywhere: the decoder reads what a file holds, whatever
// its name or its header claims, and never waits on or trusts it.

#include "audio/processors/AudioFileDecoder.h"
#include "support/FileContents.h"
#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace
{
void putLittleEndian32 (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

// Offset of the size field of the WAV "data" chunk.
size_t dataSizeOffset (const juce::MemoryBlock& bytes)
{
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, "data", 4) == 0)
            return i + 4;

    ADD_FAILURE() << "no data chunk";
    return 0;
}

struct Decoded
{
    bool ok = false;
    juce::AudioBuffer<float> audio;
    juce::String error;
};

Decoded decode (const juce::File& file)
{
    AudioFileDecoder decoder;
    Decoded result;
    double rate = 0.0;
    result.ok = decoder.decode (file, result.audio, rate);
    result.error = decoder.getLastError();
    return result;
}
} // namespace

// A header that claims more than the file holds costs no more memory than
// the file's own audio: the 1 GiB claim of a small WAV, the unknown length of
// a WAV written to a pipe, a FLAC claiming 2^27 samples.
TEST (AudioFileDecoder, AHeaderClaimingMoreThanTheFileHoldsReadsOnlyWhatIsThere)
{
    TempFolder folder;
    const auto original = TestSignals::noise (1, 4000, 0.5f, 7);

    const auto wavClaiming = [&] (const char* name, juce::uint32 claimedBytes)
    {
        const auto file = folder / name;
        EXPECT_TRUE (TestSignals::writeWav (file, original, 48000.0, 16));
        auto bytes = bytesOf (file);
        putLittleEndian32 (bytes, dataSizeOffset (bytes), claimedBytes);
        putLittleEndian32 (bytes, 4, 0xffffffffu);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    const auto flac = folder / "claims.flac";
    {
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (flac), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (original, 0, original.getNumSamples()));
    }
    {
        // STREAMINFO's 36-bit sample count ends at byte 25.
        auto bytes = bytesOf (flac);
        ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "fLaC");
        bytes[21] = (char) (bytes[21] & 0xf0);
        bytes[22] = 0x08;
        bytes[23] = bytes[24] = bytes[25] = 0;
        ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    for (const auto& file : { wavClaiming ("gigabyte.wav", 1u << 30), wavClaiming ("pipe.wav", 0xffffffffu), flac })
    {
        SCOPED_TRACE (file.getFileName());
        const auto result = decode (file);
        ASSERT_TRUE (result.ok) << result.error;
        // Exactly the real audio, at its place: the loop length is the sound's.
        ASSERT_EQ (result.audio.getNumSamples(), original.getNumSamples());
        EXPECT_NEAR (result.audio.getSample (0, 1234), original.getSample (0, 1234), 1.0e-3);
        EXPECT_NEAR (result.audio.getSample (0, 3999), original.getSample (0, 3999), 1.0e-3);
    }
}

// A file is judged by what it holds: a broadcast WAV or a link without an
// extension plays; a text named like audio, a pipe or a missing file is
// refused at once, with a reason.
TEST (AudioFileDecoder, ReadsAudioByContentAndRefusesEverythingElseWithAReason)
{
    TempFolder folder;
    const auto wav = folder / "take.wav";
    ASSERT_TRUE (TestSignals::writeWav (wav, TestSignals::dc (2, 500, 0.25f), 44100.0, 24));
    const auto bwf = folder / "take.bwf";
    ASSERT_TRUE (wav.copyFileTo (bwf));
    const auto link = folder / "take";
    ASSERT_TRUE (wav.createSymbolicLink (link, true));
    const auto text = folder / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("just words, not audio"));
    const auto pipe = folder / "pipe.wav";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        bool readable;
        const char* reason;
    };

    const Case cases[] = {
        { bwf, true, "" },
        { link, true, "" },
        { text, false, "not audio" },
        { pipe, false, "not an ordinary file" },
        { folder / "gone.wav", false, "does not exist" },
        { folder.getFile(), false, "not an ordinary file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto result = decode (c.file);
        EXPECT_EQ (result.ok, c.readable) << result.error;

        if (c.readable)
            EXPECT_NEAR (result.audio.getSample (1, 250), 0.25f, 1.0e-4);
        else
            EXPECT_TRUE (result.error.contains (c.reason)) << result.error;
    }
}

// One sample that is not a number would poison every effect it passes.
TEST (AudioFileDecoder, SamplesThatAreNotNumbersBecomeSilence)
{
    TempFolder folder;
    auto audio = TestSignals::dc (2, 100, 0.5f);
    audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 20, std::numeric_limits<float>::infinity());
    audio.setSample (1, 21, -std::numeric_limits<float>::infinity());
    const auto file = folder / "poisoned.wav";
    ASSERT_TRUE (TestSignals::writeWav (file, audio, 48000.0, 32));

    const auto result = decode (file);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (SignalMeasure::allFinite (result.audio));
    EXPECT_EQ (result.audio.getSample (0, 10), 0.0f);
    EXPECT_EQ (result.audio.getSample (1, 21), 0.0f);
    EXPECT_EQ (result.audio.getSample (0, 11), 0.5f);
}

// A file that really is that long (a sparse 256 MiB WAV of 8-bit samples,
// more samples than the memory budget allows) is refused with a reason before
// any of it is read, rather than taking a gigabyte of memory.
TEST (AudioFileDecoder, AFileTooLongForTheMemoryBudgetIsRefusedWithAReason)
{
    TempFolder folder;
    const auto file = folder / "endless.wav";
    const juce::int64 frames = AudioFileDecoder::maximumSamples + 4096;
    {
        juce::MemoryOutputStream header;
        const auto dataBytes = (juce::uint32) frames;
        header.write ("RIFF", 4);
        header.writeInt ((int) (dataBytes + 36));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1); // PCM
        header.writeShort (1); // one channel
        header.writeInt (8000);
        header.writeInt (8000); // bytes per second
        header.writeShort (1);  // bytes per frame
        header.writeShort (8);  // bits per sample
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);
        ASSERT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    }
    // The audio itself is a hole in the file: no disk space is used.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + frames)), 0);

    const auto result = decode (file);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.contains ("too long to hold in memory")) << result.error;
    EXPECT_EQ (result.audio.getNumSamples(), 0);
}
