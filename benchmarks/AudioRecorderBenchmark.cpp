#include "audio/recording/AudioRecorder.h"

#include <benchmark/benchmark.h>

// What recording one stem per object costs the audio thread in one block of
// 512 samples: a write per object and the silence for the stems of other Spaces.
static void audioRecorderStemBlock (benchmark::State& state)
{
    const auto numObjects = (int) state.range (0);
    const auto folder = juce::File::createTempFile ("oskra-recorder-benchmark");
    juce::PropertiesFile settings (folder.getSiblingFile (folder.getFileName() + ".settings"), juce::PropertiesFile::Options());
    settings.setValue (AudioRecorder::recordingDirKey, folder.getFullPathName());
    AudioRecorder recorder (&settings);

    std::vector<AudioRecorder::StemSource> objects;
    for (int i = 0; i < numObjects * 2; ++i)
        objects.push_back ({ juce::Uuid().toString(), "Object " + juce::String (i) });

    juce::String error;
    if (!recorder.start (true, 48000.0, objects, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioBuffer<float> block (2, 512);
    block.clear();

    // Half the objects sound in the current Space; the other half belong to another one.
    for (auto _ : state)
    {
        for (int i = 0; i < numObjects; ++i)
            recorder.writeStem (objects[(size_t) i].uuid, block, 512);

        recorder.writeSilenceForOtherStems (512);
    }

    recorder.stop();
    folder.deleteRecursively();
    settings.getFile().deleteFile();
}
BENCHMARK (audioRecorderStemBlock)->Arg (8)->Arg (64);
