#pragma once

#include "audio/processors/InternalProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// An ordered chain of effects that processes a stereo buffer in place. A slot
// holds a built-in effect (delay, reverb, chorus, distortion) or a hosted
// plug-in, and is addressed by its slot id (the effect's fxSlotUuid).
// Switching a slot on or off crossfades between the dry and the processed
// signal over 20 ms; a slot that is off costs nothing.
//
// Threads: every call that changes the slot list runs on the message thread
// under the engine lock; setEffectParameter and setPluginParameter also run
// inside the audio block (modulation), which holds the same lock. The chain
// itself has no lock. processBlock never allocates: blocks longer than the
// prepared size are processed in pieces of that size.
//
// Plug-ins are guarded: each gets a buffer of its own channel count (a mono
// plug-in hears the mean of left and right and its output feeds both), and a
// block in which it outputs NaN or infinity is replaced by silence and the
// plug-in is reset, so the effects after it and the master stay clean.
class FXChainProcessor : public InternalProcessor
{
public:
    static constexpr double enableRampSeconds = 0.02;

    FXChainProcessor();
    ~FXChainProcessor() override;

    // The type of a built-in effect row appends a new effect, prepared at the chain's last rate and block size, switched on.
    // Returns false (and adds nothing) for any other type or an id already in use.
    bool addEffect (int type, const juce::String& slotId);

    // Appends a slot that owns the plug-in. The plug-in is given one stereo
    // input and output bus when it supports that layout. Returns false, and
    // destroys the instance, when the id is in use or the plug-in has no output.
    bool addPluginEffect (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& slotId);

    // Releases and destroys the slot's processor. Returns whether a slot was found.
    bool removeEffect (const juce::String& slotId);

    // The same in two steps, so that a host can do the heavy part outside its
    // audio lock: makeEffect / makePluginEffect build and prepare a slot for
    // this chain without touching it (null when addEffect / addPluginEffect
    // would refuse); insertEffect then only moves the slot in at an index
    // (clamped to the chain) and fails when the id has come into use since.
    // takeEffect takes a slot out and hands its processor back, released, to
    // be destroyed by the caller.
    class PendingEffect;
    std::unique_ptr<PendingEffect> makeEffect (int type, const juce::String& slotId) const;
    std::unique_ptr<PendingEffect> makePluginEffect (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                     const juce::String& slotId) const;
    bool insertEffect (std::unique_ptr<PendingEffect> effect, int index);
    std::unique_ptr<juce::AudioProcessor> takeEffect (const juce::String& slotId);

    // Starts the 20 ms crossfade towards processed (on) or dry (off).
    void setEffectEnabled (const juce::String& slotId, bool enabled);

    // A parameter key of the slot's built-in effect row, with the effect's
    // clamps. Keys the effect lacks, plug-in slots and values that are not
    // finite are ignored.
    void setEffectParameter (const juce::String& slotId, const juce::Identifier& key, float value);

    // Sets a plug-in parameter (normalised, clamped to 0..1) through the host
    // notification; nothing for other slot types or an index out of range.
    void setPluginParameter (const juce::String& slotId, int index, float normalisedValue);

    // The slot's processor (not owned), or null. Valid until the slot is removed.
    juce::AudioProcessor* getEffectProcessor (const juce::String& slotId) const;

    int getNumEffects() const noexcept { return (int) slots.size(); }
    bool isEffectEnabled (const juce::String& slotId) const;

    // Index-based forms of the calls above.
    void moveEffect (int fromIndex, int toIndex);
    juce::String addNewEffect (int type); // the new slot's id, or empty when nothing was added
    void removeEffectAt (int index);
    void setEffectEnabledAt (int index, bool enabled);
    juce::AudioProcessor* getEffectProcessorAt (int index) const;
    int getEffectTypeAt (int index) const;
    juce::String getEffectIdAt (int index) const;
    float getEffectParameter (const juce::String& slotId, const juce::Identifier& key) const;
    float getPluginParameter (const juce::String& slotId, int index) const;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using InternalProcessor::processBlock;
    double getTailLengthSeconds() const override;

private:
    struct Slot
    {
        std::unique_ptr<juce::AudioProcessor> processor;
        bool enabled = true;
        juce::LinearSmoothedValue<float> mixGain{ 1.0f };
        int type = 0;
        juce::String id;
        // Plug-in slots only: a buffer of the plug-in's own channel count.
        juce::AudioBuffer<float> pluginBuffer;
    };

    int findSlotIndex (const juce::String& slotId) const;
    void prepareSlot (Slot& slot) const;
    std::unique_ptr<PendingEffect> makePending (std::unique_ptr<juce::AudioProcessor> processor, int type,
                                                const juce::String& slotId) const;
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void runSlot (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void runPlugin (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    std::vector<Slot> slots;
    juce::AudioBuffer<float> dryBuffer;
    juce::MidiBuffer emptyMidi;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainProcessor)

public:
    // A slot built for a chain but not yet in it.
    class PendingEffect
    {
    public:
        ~PendingEffect();

    private:
        friend class FXChainProcessor;
        PendingEffect() = default;

        Slot slot;
        double sampleRate = 0.0;
        int blockSize = 0;
    };
};
