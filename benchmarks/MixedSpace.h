#pragma once

#include "inspector/effects/BuiltInEffectControls.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/TreeKeys.h"

#include <juce_audio_formats/juce_audio_formats.h>

// A Space as a big session fills it: wave loopers, step sequencers and grain
// clouds in turn on three short sounds, a Path with six points in every ten
// objects (the three objects after it follow it), and a built-in effect on
// every eighth sound object (delay, reverb, chorus and distortion in turn).
// The engine benchmarks play it live, on a real-time device and stopped.
namespace MixedSpace
{
// Three noise files of a quarter, half and three quarters of a second,
// written once per run into the temporary folder.
inline juce::Array<juce::File> sounds()
{
    static const juce::Array<juce::File> files = []
    {
        juce::Array<juce::File> made;

        for (int i = 0; i < 3; ++i)
        {
            auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("oskra-mixed-space-" + juce::String (i + 1) + ".wav");
            const int length = 12000 * (i + 1);
            juce::AudioBuffer<float> buffer (2, length);
            juce::Random random (i + 1);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < length; ++s)
                    buffer.setSample (c, s, 0.2f * (2.0f * random.nextFloat() - 1.0f));

            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, length);
            made.add (file);
        }

        return made;
    }();
    return files;
}

// Fills the Space with numObjects objects playing the given sound files in turn.
inline void fill (juce::ValueTree space, int numObjects, const juce::Array<juce::File>& files)
{
    auto list = space.getChildWithName (TreeKeys::objects);
    juce::Random random (23);
    juce::String pathUuid;
    int soundObjects = 0;

    for (int i = 0; i < numObjects; ++i)
    {
        if (i % 10 == 0)
        {
            auto path = createDefaultSpaceObject ("Path " + juce::String (i / 10 + 1), (int) ObjectType::Path);
            pathUuid = path[TreeKeys::uuid].toString();

            for (int p = 0; p < 6; ++p)
                path.appendChild (PathPoints::create (p, random.nextDouble(), random.nextDouble(), random.nextDouble() * 0.5),
                                  nullptr);

            list.appendChild (path, nullptr);
            continue;
        }

        const int type = soundObjects % 3;
        auto object = createDefaultSpaceObject ("Object " + juce::String (i), type);
        object.setProperty (TreeKeys::posX, random.nextDouble(), nullptr);
        object.setProperty (TreeKeys::posY, random.nextDouble(), nullptr);
        object.setProperty (TreeKeys::posZ, random.nextDouble() * 0.5, nullptr);
        object.setProperty (TreeKeys::audioFile, files[soundObjects % files.size()].getFullPathName(), nullptr);
        object.setProperty (TreeKeys::gain, 0.01, nullptr);

        if (i % 10 < 4)
        {
            object.setProperty (TreeKeys::linkedPathUUID, pathUuid, nullptr);
            object.setProperty (TreeKeys::pathFollowing, true, nullptr);
            object.setProperty (TreeKeys::pathLooping, true, nullptr);
        }

        if (soundObjects % 8 == 0)
        {
            juce::ValueTree chain (TreeKeys::fxChain);
            chain.appendChild (BuiltInEffectControls::makeEffect ((soundObjects / 8) % 4), nullptr);
            object.appendChild (chain, nullptr);
        }

        list.appendChild (object, nullptr);
        ++soundObjects;
    }
}
// The same, on the three noise files above.
inline void fill (juce::ValueTree space, int numObjects) { fill (space, numObjects, sounds()); }
} // namespace MixedSpace
