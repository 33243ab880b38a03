#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The common base of the effects a chain slot can hold without a plug-in
// (delay, reverb, chorus, distortion). Each processes a stereo buffer in
// place and gives the answers every built-in effect shares: no MIDI, no
// editor, one program, no stored state.
//
// Parameter setters are called under the engine lock, from the message thread
// or from inside the audio block (modulation), never while a block runs on
// another thread. A value that is not finite is ignored: the previous value
// stays.
class BuiltInEffect : public juce::AudioProcessor
{
public:
    BuiltInEffect();
    ~BuiltInEffect() override;

    bool isPrepared() const noexcept { return prepared; }

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The length of every parameter ramp.
    static constexpr double rampSeconds = 0.02;

protected:
    // A rate or block size of 0 or below (or not finite) cannot be used: the
    // effect then stays unprepared and outputs silence.
    static bool isUsableDeviceSetting (double sampleRate, int maximumBlockSize) noexcept;

    bool prepared = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInEffect)
};
