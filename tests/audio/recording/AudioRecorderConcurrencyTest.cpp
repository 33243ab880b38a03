#include "audio/recording/AudioRecorder.h"

#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The audio thread feeds the recorder without pause while the message thread
// starts and stops takes in both modes and the device stops in between. Every
// take must end with whole, readable files of one length whose samples come
// only from their own object; the thread sanitizer checks that no write
// reaches a writer that stop has taken away.
TEST (AudioRecorderConcurrency, TakesStartAndStopWhileTheAudioThreadWrites)
{
    TempFolder temp;
    juce::PropertiesFile settings (temp / "test.settings", juce::PropertiesFile::Options());
    settings.setValue (AudioRecorder::recordingDirKey, (temp / "Takes").getFullPathName());
    AudioRecorder recorder (&settings);

    const juce::String lead{ "aaaaaaaa1111" }, quiet{ "bbbbbbbb2222" }, elsewhere{ "cccccccc3333" };
    constexpr float leadLevel = 0.5f, mixLevel = -0.25f;
    std::atomic<bool> done{ false };

    std::thread audioThread (
        [&]
        {
            const auto leadBlock = TestSignals::dc (2, 64, leadLevel);
            const auto mixBlock = TestSignals::dc (1, 64, mixLevel);

            while (!done.load())
            {
                recorder.writeStem (lead, leadBlock, 64);
                recorder.writeStemSilence (quiet, 64);
                recorder.writeSilenceForOtherStems (64);
                recorder.writeMix (mixBlock, 64);
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    juce::WavAudioFormat wav;

    for (int take = 0; take < 24; ++take)
    {
        const bool stems = take % 2 == 1;
        juce::String error;
        ASSERT_TRUE (recorder.start (stems, 48000.0, { { lead, "Lead" }, { quiet, "Quiet" }, { elsewhere, "Elsewhere" } }, error))
            << error;
        std::this_thread::sleep_for (std::chrono::milliseconds (2 + take % 3));

        if (take % 5 == 4)
            recorder.deviceStopped();

        const auto folder = recorder.stop().folder;
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        ASSERT_EQ (files.size(), stems ? 3 : 1);

        juce::int64 length = -1;

        for (const auto& file : files)
        {
            SCOPED_TRACE (file.getFullPathName());
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);

            if (length >= 0)
            {
                EXPECT_EQ (reader->lengthInSamples, length);
            }
            length = reader->lengthInSamples;

            juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
            reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
            const auto own = file.getFileName() == "Lead.wav" ? leadLevel : file.getFileName() == "Mix.wav" ? mixLevel : 0.0f;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < samples.getNumSamples(); ++i)
                    if (const auto value = samples.getSample (channel, i); value != 0.0f && std::abs (value - own) > 1.0e-6f)
                        FAIL() << "sample " << i << " is " << value;
        }
    }

    done = true;
    audioThread.join();
}
} // namespace
