// Audio files from anywhere: the decoder reads what a file holds, whatever
// its name or its header claims, and never waits on or trusts it.

#include "audio/processors/AudioFileDecoder.h"
#include "support/AllocationCounter.h"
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

namespace
{
// Container files built chunk by chunk: the sound is 600 frames of stereo
// 16-bit samples whose values follow their place, so any misplaced byte shows.
constexpr int builtFrames = 600;

juce::int16 builtSample (int frame, int channel) { return (juce::int16) ((frame * 37 + channel * 1000) % 20000 - 10000); }

struct Chunk
{
    juce::String id;
    juce::MemoryBlock body;
    juce::int64 claimedSize = -1; // -1: the body's own size
};

Chunk chunkOf (const char* id, const juce::MemoryBlock& body, juce::int64 claimedSize = -1) { return { id, body, claimedSize }; }

// A RIFF WAVE file, or an RF64 one whose sizes are in its "ds64" chunk: the
// other chunks go before or after the sound.
juce::MemoryBlock buildWav (const std::vector<Chunk>& before, const std::vector<Chunk>& after, bool rf64 = false,
                            juce::int64 rf64SoundClaim = -1)
{
    juce::MemoryOutputStream fmt;
    fmt.writeShort (1);
    fmt.writeShort (2);
    fmt.writeInt (48000);
    fmt.writeInt (48000 * 4);
    fmt.writeShort (4);
    fmt.writeShort (16);

    juce::MemoryOutputStream data;
    for (int frame = 0; frame < builtFrames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            data.writeShort (builtSample (frame, channel));

    std::vector<Chunk> chunks;
    if (rf64)
    {
        juce::MemoryOutputStream sizes;
        sizes.writeInt64 (0); // the whole file's: no reader needs it
        sizes.writeInt64 (rf64SoundClaim >= 0 ? rf64SoundClaim : (juce::int64) data.getDataSize());
        sizes.writeInt64 (builtFrames);
        sizes.writeInt (0);
        chunks.push_back (chunkOf ("ds64", sizes.getMemoryBlock()));
    }
    chunks.push_back (chunkOf ("fmt ", fmt.getMemoryBlock()));
    chunks.insert (chunks.end(), before.begin(), before.end());
    chunks.push_back (chunkOf ("data", data.getMemoryBlock(), rf64 ? (juce::int64) 0xffffffff : -1));
    chunks.insert (chunks.end(), after.begin(), after.end());

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    for (const auto& chunk : chunks)
    {
        body.write (chunk.id.toRawUTF8(), 4);
        body.writeInt ((int) (juce::uint32) (chunk.claimedSize >= 0 ? chunk.claimedSize : (juce::int64) chunk.body.getSize()));
        body.write (chunk.body.getData(), chunk.body.getSize());
        if (chunk.body.getSize() % 2 != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (rf64 ? "RF64" : "RIFF", 4);
    file.writeInt (rf64 ? -1 : (int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

// An AIFF file: the other chunks go between its format and its sound.
juce::MemoryBlock buildAiff (const std::vector<Chunk>& before)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (2);
    comm.writeIntBigEndian (builtFrames);
    comm.writeShortBigEndian (16);
    const juce::uint8 rate48000[] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    comm.write (rate48000, sizeof (rate48000));

    juce::MemoryOutputStream sound;
    sound.writeIntBigEndian (0); // offset
    sound.writeIntBigEndian (0); // block size
    for (int frame = 0; frame < builtFrames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            sound.writeShortBigEndian (builtSample (frame, channel));

    std::vector<Chunk> chunks{ chunkOf ("COMM", comm.getMemoryBlock()) };
    chunks.insert (chunks.end(), before.begin(), before.end());
    chunks.push_back (chunkOf ("SSND", sound.getMemoryBlock()));

    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    for (const auto& chunk : chunks)
    {
        body.write (chunk.id.toRawUTF8(), 4);
        body.writeIntBigEndian (
            (int) (juce::uint32) (chunk.claimedSize >= 0 ? chunk.claimedSize : (juce::int64) chunk.body.getSize()));
        body.write (chunk.body.getData(), chunk.body.getSize());
        if (chunk.body.getSize() % 2 != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

// A cue list: its count, then 24 bytes per point (fewer than the count when
// `written` says so).
juce::MemoryBlock cueList (juce::uint32 count, juce::uint32 written)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) count);
    for (juce::uint32 i = 0; i < written; ++i)
        for (int field = 0; field < 6; ++field)
            out.writeInt ((int) (field == 5 ? i * 10 : i));
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOfSize (size_t size, char value = 0)
{
    juce::MemoryBlock block (size);
    block.fillWith ((juce::uint8) value);
    return block;
}

// A big-endian count followed by filler, as AIFF marker and comment lists begin.
juce::MemoryBlock aiffCountThen (juce::uint16 count, size_t filler)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) count);
    for (size_t i = 0; i < filler; ++i)
        out.writeByte (1);
    return out.getMemoryBlock();
}
} // namespace

// The marker, cue, text and instrument chunks of a WAV or AIFF file are not
// part of its sound, and their counts and sizes are whatever the file says:
// one claiming a million cue points in a 4 KB file, or 2 GB of cue list,
// costs neither time nor memory. Each file is read without them, or refused
// at once when a chunk before the sound claims more than the file holds.
TEST (AudioFileDecoder, MetadataChunksCostNothingWhateverTheyClaim)
{
    TempFolder folder;
    constexpr juce::uint32 million = 1000000;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool readable;
    };

    const Case cases[] = {
        { "million cues.wav", buildWav ({ chunkOf ("cue ", cueList (million, 100), 4 + 24 * (juce::int64) million) }, {}),
          false },
        { "two gigabyte cue list.wav", buildWav ({ chunkOf ("cue ", cueList (1700, 1700), 0x7ffffff0) }, {}), false },
        { "million cues after the sound.wav",
          buildWav ({}, { chunkOf ("cue ", cueList (million, 100), 4 + 24 * (juce::int64) million) }), true },
        { "cues that fit.wav", buildWav ({ chunkOf ("cue ", cueList (40000, 40000)) }, {}), true },
        { "cue count past its list.wav", buildWav ({ chunkOf ("cue ", cueList (million, 10)) }, {}), true },
        { "huge sampler chunk after the sound.wav", buildWav ({}, { chunkOf ("smpl", bytesOfSize (60), 0xfffffff0) }), true },
        { "huge instrument chunk after the sound.wav", buildWav ({}, { chunkOf ("inst", bytesOfSize (7), 0xfffffff0) }), true },
        { "huge broadcast chunk.wav", buildWav ({ chunkOf ("bext", bytesOfSize (602), 0x7ffffff0) }, {}), false },
        { "text and labels.wav",
          buildWav ({ chunkOf ("LIST", juce::MemoryBlock ("adtllabl\xff\xff\xff\x7f"
                                                          "abcd",
                                                          16)),
                      chunkOf ("LIST", juce::MemoryBlock ("INFOINAM\x05\0\0\0"
                                                          "title\0",
                                                          18)) },
                    {}),
          true },
        { "million cues after the sound.rf64.wav",
          buildWav ({}, { chunkOf ("cue ", cueList (million, 100), 4 + 24 * (juce::int64) million) }, true), true },
        { "sound size past the file.rf64.wav", buildWav ({}, {}, true, (juce::int64) 1 << 40), true },
        { "markers past the chunk.aiff", buildAiff ({ chunkOf ("MARK", aiffCountThen (65535, 8)) }), true },
        { "comments past the chunk.aiff", buildAiff ({ chunkOf ("COMT", aiffCountThen (65535, 8)) }), true },
        { "huge instrument chunk.aiff", buildAiff ({ chunkOf ("INST", bytesOfSize (20), 0xfffffff0) }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        AllocationCounter allocations;
        const auto result = decode (file);
        const auto bytesAskedFor = allocations.getBytes();

        EXPECT_EQ (result.ok, c.readable) << result.error;

        if (AllocationCounter::isAvailable())
        {
            EXPECT_LT (bytesAskedFor, 1 << 20) << "memory asked for";
        }

        if (c.readable)
        {
            ASSERT_EQ (result.audio.getNumChannels(), 2);
            ASSERT_EQ (result.audio.getNumSamples(), builtFrames);
            for (const int frame : { 0, 1, 299, builtFrames - 1 })
                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_FLOAT_EQ (result.audio.getSample (channel, frame), builtSample (frame, channel) / 32768.0f);
        }
        else
        {
            EXPECT_TRUE (result.error.contains ("claims more than the file holds")) << result.error;
        }
    }
}

namespace
{
// Where a chunk's body begins, found by its id.
size_t chunkBody (const juce::MemoryBlock& bytes, const char* id)
{
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, id, 4) == 0)
            return i + 8;

    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

void putBigEndian (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes[offset + (size_t) i] = (char) ((value >> (8 * (numBytes - 1 - i))) & 0xff);
}

// One second of a sound in a real file, then one header field set to a lie.
juce::File withHeaderField (const juce::File& file, const juce::AudioBuffer<float>& sound, const char* chunk, size_t fieldOffset,
                            juce::uint32 value, int fieldBytes)
{
    const bool aiff = file.hasFileExtension ("aif;aiff");
    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            new juce::FileOutputStream (file), 48000.0, (unsigned int) sound.getNumChannels(), 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples()));
        }
    }

    auto bytes = bytesOf (file);
    const auto at = chunkBody (bytes, chunk) + fieldOffset;

    if (aiff)
        putBigEndian (bytes, at, value, fieldBytes);
    else
        for (int i = 0; i < fieldBytes; ++i)
            bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);

    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}
} // namespace

// A header field that lies is reported as the lie it is, or the file plays
// what it holds: never a wrong number, a refusal of a good sound, or silence
// without a word.
TEST (AudioFileDecoder, LyingHeaderFieldsAreNamedOrTheSoundPlaysAsItIs)
{
    TempFolder folder;
    const auto second = TestSignals::noise (1, 48000, 0.5f, 11);

    struct Case
    {
        const char* what;
        juce::File file;
        const char* reason; // nullptr: plays the second it holds
    };

    // The AIFF "COMM" body: channels (2 bytes), frames (4), bits per sample
    // (2); the WAV "fmt " body: format (2), channels (2).
    const Case cases[] = {
        { "a WAV claiming 65535 channels", withHeaderField (folder / "wide.wav", second, "fmt ", 2, 0xffff, 2),
          "its header claims 65535 channels; at most 64 can be played" },
        { "an AIFF claiming 0xffffffff frames", withHeaderField (folder / "endless.aiff", second, "COMM", 2, 0xffffffffu, 4),
          nullptr },
        { "an AIFF claiming 99 bits per sample", withHeaderField (folder / "wideSamples.aiff", second, "COMM", 6, 99, 2),
          "its header claims 99 bits per sample; only 8, 16, 24 and 32 can be played" },
        { "an AIFF claiming no channels", withHeaderField (folder / "none.aiff", second, "COMM", 0, 0, 2), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = decode (c.file);

        if (c.reason == nullptr)
        {
            ASSERT_TRUE (result.ok) << result.error;
            ASSERT_EQ (result.audio.getNumSamples(), second.getNumSamples());
            EXPECT_NEAR (result.audio.getSample (0, 24000), second.getSample (0, 24000), 1.0e-3);
            EXPECT_NEAR (result.audio.getSample (0, 47999), second.getSample (0, 47999), 1.0e-3);
            continue;
        }

        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.error.contains (c.reason)) << result.error;
        EXPECT_FALSE (result.error.contains ("-")) << result.error;
    }
}
