#pragma once

#include "model/ObjectSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The common base of the sound engines (wave looper, step sequencer, grain
// cloud). Each engine renders into a stereo output with no input; the base
// gives the answers every engine shares: no MIDI, no editor, one program, no
// stored state and no tail.
//
// The snapshot belongs to the object's processor set; the base only keeps the
// pointer so that an engine can reach the object's plain values.
class SpaceObjectProcessor : public juce::AudioProcessor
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

    double getTailLengthSeconds() const override;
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

    using juce::AudioProcessor::processBlock;

protected:
    // Every engine's device settings must be usable before it renders: a rate or
    // block size of 0 or below (or not finite) leaves the engine unprepared.
    static bool isUsableDeviceSetting (double sampleRate, int maximumBlockSize) noexcept;

private:
    const ObjectSnapshot* snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceObjectProcessor)
};
