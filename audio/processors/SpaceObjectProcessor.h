#pragma once

#include "audio/processors/InternalProcessor.h"
#include "model/ObjectSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The common base of the sound engines (wave looper, step sequencer, grain
// cloud). Each engine renders into a stereo output with no input; the base
// gives the answers every engine shares: no MIDI, no editor, one program, no
// stored state and no tail.
//
// The snapshot belongs to the object's processor set; the base only keeps the
// pointer so that an engine can reach the object's plain values.
class SpaceObjectProcessor : public InternalProcessor
{
public:
    // A decoded file, read only, shared by every engine that plays it. Engines
    // take and drop their references on the message thread only, so the last
    // one is never let go on the audio thread.
    using SharedAudio = std::shared_ptr<const juce::AudioBuffer<float>>;

    explicit SpaceObjectProcessor (const ObjectSnapshot* objectSnapshot);
    ~SpaceObjectProcessor() override;

    // Reserved for engines that take values straight from their object; none
    // of the present engines needs it.
    virtual void updateFromObject();

    // True when the engine repeats its material; an engine that can play once
    // and stop overrides this.
    virtual bool isLooping() const;

    const ObjectSnapshot* getSnapshot() const noexcept { return snapshot; }

    // Takes a decoded file (shared; null or an empty buffer means no sound) and
    // rebuilds the waveform overview. Message thread, under the engine's lock.
    virtual void setSharedAudio (SharedAudio decoded, double fileSampleRate) = 0;
    // The same for a buffer of its own (its storage is taken over).
    void setAudio (juce::AudioBuffer<float>&& decoded, double fileSampleRate);

    // The sound the engine plays (empty for none). Message thread.
    virtual const juce::AudioBuffer<float>& getAudio() const noexcept = 0;

    // A shared empty buffer: what an engine without sound holds.
    static const SharedAudio& noAudio();

    // Reads a whole file and takes it. A file that cannot be read (see
    // AudioFileDecoder) leaves the engine without sound and with an empty
    // waveform. Message thread; the engine itself decodes outside its lock
    // and uses setAudio.
    bool loadFile (const juce::File& file);

    // The 256-point peak overview of the sound, for drawing. Message thread only.
    const std::vector<float>& getWaveform() const noexcept { return waveform; }
    // Counts the changes of the overview, so that a display can tell a new
    // sound from the one it drew. Message thread only.
    juce::uint32 getWaveformChanges() const noexcept { return waveformChanges; }

protected:
    void setWaveform (std::vector<float> newWaveform);

private:
    std::vector<float> waveform;
    juce::uint32 waveformChanges = 0;

protected:

private:
    const ObjectSnapshot* snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceObjectProcessor)
};
