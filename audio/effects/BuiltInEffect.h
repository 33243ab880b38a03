#pragma once

#include "audio/processors/InternalProcessor.h"
#include "model/ModelTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The common base of the effects a chain slot can hold without a plug-in
// (delay, reverb, chorus, distortion). Each processes a stereo buffer in
// place and gives the answers every built-in effect shares: no MIDI, no
// editor, one program, no stored state. An effect given a device setting it
// cannot use stays unprepared and outputs silence.
//
// Parameter setters are called under the engine lock, from the message thread
// or from inside the audio block (modulation), never while a block runs on
// another thread. A value that is not finite is ignored: the previous value
// stays.
class BuiltInEffect : public InternalProcessor
{
public:
    explicit BuiltInEffect (EffectType type);
    ~BuiltInEffect() override;

    // The name of the effect's row.
    const juce::String getName() const final;

    // The length of every parameter ramp.
    static constexpr double rampSeconds = 0.02;

    void prepareToPlay (double sampleRate, int maximumBlockSize) final;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) final;
    using InternalProcessor::processBlock;

    // Sets the parameter stored under that key of the effect's row; a key the
    // effect does not have is ignored.
    virtual void setParameter (const juce::Identifier& key, float value) = 0;

protected:
    // Called with a usable device setting only.
    virtual void prepareEffect (double sampleRate, int maximumBlockSize) = 0;
    // Called once prepared only.
    virtual void processEffect (juce::AudioBuffer<float>& buffer) = 0;

private:
    const EffectType type;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInEffect)
};
