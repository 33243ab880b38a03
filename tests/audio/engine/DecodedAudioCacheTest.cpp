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

    const auto missing = cache.get (folder / "gone.wav", false);
    EXPECT_EQ (missing.audio, nullptr);
    EXPECT_TRUE (missing.error.isNotEmpty());
    EXPECT_EQ (cache.get (folder / "gone.wav", true).audio, nullptr);
}
