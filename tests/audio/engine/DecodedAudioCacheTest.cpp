#include "audio/engine/DecodedAudioCache.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> stereo (float left, float right, int length = 1000)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, length);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, length);
    return buffer;
}
} // namespace

// Engines playing one file share one decoded buffer; grain clouds share its
// one-channel mix; the buffer goes with its last holder.
TEST (DecodedAudioCache, SharesOneBufferPerFileUntilTheLastHolderGoes)
{
    TempFolder folder;
    const auto file = folder / "pad.wav";
    ASSERT_TRUE (TestSignals::writeWav (file, stereo (0.5f, 0.25f), 48000.0));
    DecodedAudioCache cache;

    auto first = cache.get (file, false);
    auto second = cache.get (file, false);
    ASSERT_NE (first.audio, nullptr);
    EXPECT_EQ (first.audio.get(), second.audio.get());
    EXPECT_EQ (first.fileSampleRate, 48000.0);
    EXPECT_EQ (second.fileSampleRate, 48000.0);
    EXPECT_EQ (first.audio->getNumChannels(), 2);

    auto cloud = cache.get (file, true);
    auto otherCloud = cache.get (file, true);
    ASSERT_NE (cloud.audio, nullptr);
    EXPECT_EQ (cloud.audio.get(), otherCloud.audio.get());
    EXPECT_EQ (cloud.audio->getNumChannels(), 1);
    EXPECT_FLOAT_EQ (cloud.audio->getSample (0, 500), 0.375f);
    EXPECT_EQ (cache.getNumLiveBuffers(), 2);

    first = {};
    second = {};
    EXPECT_EQ (cache.getNumLiveBuffers(), 1);
    cloud = {};
    otherCloud = {};
    EXPECT_EQ (cache.getNumLiveBuffers(), 0);
}

TEST (DecodedAudioCache, AFileChangedOnDiskOrUnreadableIsNotTakenFromTheCache)
{
    TempFolder folder;
    const auto file = folder / "take.wav";
    ASSERT_TRUE (TestSignals::writeWav (file, stereo (0.5f, 0.5f), 48000.0));
    DecodedAudioCache cache;
    const auto before = cache.get (file, false);

    // Rewritten with other content (and another length): decoded anew, while
    // the engines still holding the old take keep it.
    ASSERT_TRUE (TestSignals::writeWav (file, stereo (-0.25f, -0.25f, 1200), 48000.0));
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));
    const auto after = cache.get (file, false);
    ASSERT_NE (after.audio, nullptr);
    EXPECT_NE (after.audio.get(), before.audio.get());
    EXPECT_FLOAT_EQ (after.audio->getSample (0, 10), -0.25f);
    EXPECT_FLOAT_EQ (before.audio->getSample (0, 10), 0.5f);

    // Rewritten again at the same size, its time stamp put back: still new.
    const auto stamped = file.getLastModificationTime();
    ASSERT_TRUE (TestSignals::writeWav (file, stereo (0.75f, 0.75f, 1200), 48000.0));
    file.setLastModificationTime (stamped);
    const auto again = cache.get (file, false);
    ASSERT_NE (again.audio, nullptr);
    EXPECT_FLOAT_EQ (again.audio->getSample (0, 10), 0.75f);

    const auto missing = cache.get (folder / "gone.wav", false);
    EXPECT_EQ (missing.audio, nullptr);
    EXPECT_TRUE (missing.error.isNotEmpty());
    EXPECT_EQ (cache.get (folder / "gone.wav", true).audio, nullptr);
}

// All the decoded sound alive at once stays within one budget, whatever the
// files are called: copies of one file under other names count each time,
// a grain cloud's one-channel mix counts too, and a sound let go makes room.
TEST (DecodedAudioCache, AllDecodedSoundStaysWithinOneBudget)
{
    TempFolder folder;
    const auto original = folder / "pad.wav";
    ASSERT_TRUE (TestSignals::writeWav (original, stereo (0.5f, 0.25f, 25600), 48000.0, 16));
    const juce::int64 bytesPerCopy = 2 * 25600 * 4;

    juce::Array<juce::File> copies;
    for (int i = 0; i < 5; ++i)
    {
        copies.add (folder / ("copy" + juce::String (i) + ".wav"));
        ASSERT_TRUE (original.copyFileTo (copies.getLast()));
    }

    DecodedAudioCache cache;
    EXPECT_GE (DecodedAudioCache::defaultBudget(), (juce::int64) 512 * 1024 * 1024);
    cache.setBudget (bytesPerCopy * 5 / 2);

    std::vector<DecodedAudioCache::Result> held;
    for (const auto& copy : copies)
        held.push_back (cache.get (copy, false));

    EXPECT_NE (held[0].audio, nullptr);
    EXPECT_NE (held[1].audio, nullptr);
    for (size_t i = 2; i < held.size(); ++i)
    {
        EXPECT_EQ (held[i].audio, nullptr);
        EXPECT_TRUE (held[i].error.contains ("of memory, more than the")) << held[i].error;
    }
    EXPECT_EQ (cache.getLiveBytes(), 2 * bytesPerCopy);

    // The mix of a file already held needs half its size again: there is room.
    auto cloud = cache.get (copies[0], true);
    ASSERT_NE (cloud.audio, nullptr);
    EXPECT_EQ (cache.getLiveBytes(), 2 * bytesPerCopy + bytesPerCopy / 2);
    EXPECT_LE (cache.getLiveBytes(), cache.getBudget());

    // A second mix does not fit; letting a file go makes room for another.
    EXPECT_EQ (cache.get (copies[1], true).audio, nullptr);
    held[1] = {};
    EXPECT_NE (cache.get (copies[2], false).audio, nullptr);
    EXPECT_LE (cache.getLiveBytes(), cache.getBudget());
}
