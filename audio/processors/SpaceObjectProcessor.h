#pragma once

#include "audio/InternalProcessor.h"
#include "model/ObjectSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    explicit SpaceObjectProcessor (const ObjectSnapshot* objectSnapshot);
    ~SpaceObjectProcessor() override;

    // Reserved for engines that take values straight from their object; none
    // of the present engines needs it.
    virtual void updateFromObject();

    // True when the engine repeats its material; an engine that can play once
    // and stop overrides this.
    virtual bool isLooping() const;

    const ObjectSnapshot* getSnapshot() const noexcept { return snapshot; }

protected:

private:
    const ObjectSnapshot* snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceObjectProcessor)
};
