/*
 * Runs a row of effect slots in order over one buffer, each slot working on what the one before it
 * wrote. Adding takes two steps: makeEffect or makePluginEffect builds and prepares a
 * PendingEffect without touching `slots`, then insertEffect moves it in. processBlock splits long
 * blocks, and processPiece skips, runs or crossfades each slot according to its mixGain ramp,
 * which follows the enabled flag. Slots must be prepared at the chain's own sampleRate and
 * blockSize, so prepareToPlay prepares them all again and insertEffect does so for a pending one
 * that differs.
 */
#include "audio/effects/FXChainProcessor.h"

#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DelayEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/ReverbEffect.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
// The one place that knows which processing class plays a built-in effect
// row; everything else about the effect is read from its row.
std::unique_ptr<BuiltInEffect> createBuiltInEffect (int type)
{
    switch (type)
    {
        case (int) EffectType::Delay:
            return std::make_unique<DelayEffect>();
        case (int) EffectType::Reverb:
            return std::make_unique<ReverbEffect>();
        case (int) EffectType::Chorus:
            return std::make_unique<ChorusEffect>();
        case (int) EffectType::Distortion:
            return std::make_unique<DistortionEffect>();
        // A type without a class here, the plug-in type among them, gives null, and makeEffect
        // then returns null as well.
        default:
            return nullptr;
    }
}

bool isFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        // x * 0 is 0 for every finite x and NaN for NaN and infinity.
        float probe = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            probe += samples[i] * 0.0f;
        // One bad sample turns the whole sum into NaN, and NaN compares unequal to 0, so a single
        // test per channel is enough.
        if (probe != 0.0f)
            return false;
    }
    return true;
}

} // namespace

FXChainProcessor::FXChainProcessor()
    : InternalProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

FXChainProcessor::~FXChainProcessor() = default;

int FXChainProcessor::findSlotIndex (const juce::String& slotId) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].id == slotId)
            return (int) i;
    return -1;
}

bool FXChainProcessor::addEffect (int type, const juce::String& slotId)
{
    // A failed makeEffect hands on null, which insertEffect answers with false.
    return insertEffect (makeEffect (type, slotId), getNumEffects());
}

bool FXChainProcessor::addPluginEffect (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& slotId)
{
    return insertEffect (makePluginEffect (std::move (instance), slotId), getNumEffects());
}

void FXChainProcessor::prepareSlot (Slot& slot) const
{
    auto& processor = *slot.processor;

    // A hosted plug-in takes a preparation at the rate and block size it
    // already reports for one it has had, and ignores it; one running at other
    // settings is released first, so that it really starts again at these.
    if (processor.getSampleRate() != sampleRate || processor.getBlockSize() != blockSize)
        processor.releaseResources();

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // The ramp length is counted in samples and so depends on the rate. Setting the current value
    // together with the target starts the slot fully on or fully off, without a fade.
    slot.mixGain.reset ((int) std::floor (sampleRate * enableRampSeconds));
    slot.mixGain.setCurrentAndTargetValue (slot.enabled ? 1.0f : 0.0f);

    if (slot.type == (int) EffectType::Plugin)
    {
        // runPlugin uses the same channels for input and output, so the buffer takes the larger
        // count: one input and two outputs need two channels. It is allocated here because
        // runPlugin only checks the size and never grows it.
        const int channels = juce::jmax (1, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        slot.pluginBuffer.setSize (channels, blockSize);
        slot.pluginBuffer.clear();
    }
}

FXChainProcessor::PendingEffect::~PendingEffect() = default;

std::unique_ptr<FXChainProcessor::PendingEffect> FXChainProcessor::makePending (std::unique_ptr<juce::AudioProcessor> processor,
                                                                                int type, const juce::String& slotId) const
{
    std::unique_ptr<PendingEffect> pending (new PendingEffect());
    pending->slot.processor = std::move (processor);
    pending->slot.type = type;
    pending->slot.id = slotId;
    pending->slot.enabled = true;
    // Kept with the effect so that insertEffect can tell whether the chain's settings have changed
    // since this preparation.
    pending->sampleRate = sampleRate;
    pending->blockSize = blockSize;
    prepareSlot (pending->slot);
    return pending;
}

std::unique_ptr<FXChainProcessor::PendingEffect> FXChainProcessor::makeEffect (int type, const juce::String& slotId) const
{
    // This check spares building an effect that cannot be added. insertEffect repeats it, because
    // the id may be taken while the effect is pending.
    if (findSlotIndex (slotId) >= 0)
        return nullptr;

    auto effect = createBuiltInEffect (type);

    if (effect == nullptr)
        return nullptr;

    return makePending (std::move (effect), type, slotId);
}

std::unique_ptr<FXChainProcessor::PendingEffect>
    FXChainProcessor::makePluginEffect (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& slotId) const
{
    if (instance == nullptr || findSlotIndex (slotId) >= 0)
        return nullptr;

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is chosen before makePending prepares the plug-in, as the channel counts decide
    // the size of its buffer. A plug-in that does not support stereo keeps its own layout, and
    // runPlugin adapts the channels.
    if (instance->checkBusesLayoutSupported (stereo))
        instance->setBusesLayout (stereo);

    // A plug-in that produces nothing would silence everything after it.
    if (instance->getTotalNumOutputChannels() <= 0)
        return nullptr;

    return makePending (std::move (instance), (int) EffectType::Plugin, slotId);
}

bool FXChainProcessor::insertEffect (std::unique_ptr<PendingEffect> effect, int index)
{
    if (effect == nullptr || findSlotIndex (effect->slot.id) >= 0)
        return false;

    // The device may have been restarted at other settings since the slot was made.
    if (effect->sampleRate != sampleRate || effect->blockSize != blockSize)
        prepareSlot (effect->slot);

    // An index outside the row goes to the nearest end; slots.size() itself is allowed and
    // appends.
    index = juce::jlimit (0, (int) slots.size(), index);
    slots.insert (slots.begin() + index, std::move (effect->slot));
    return true;
}

std::unique_ptr<juce::AudioProcessor> FXChainProcessor::takeEffect (const juce::String& slotId)
{
    const int index = findSlotIndex (slotId);

    if (index < 0)
        return nullptr;

    // Moved out before the erase, which would otherwise destroy the processor along with its slot.
    auto processor = std::move (slots[(size_t) index].processor);
    slots.erase (slots.begin() + index);
    processor->releaseResources();
    return processor;
}

bool FXChainProcessor::removeEffect (const juce::String& slotId)
{
    const int index = findSlotIndex (slotId);
    if (index < 0)
        return false;

    removeEffectAt (index);
    return true;
}

void FXChainProcessor::removeEffectAt (int index)
{
    if (!juce::isPositiveAndBelow (index, (int) slots.size()))
        return;

    slots[(size_t) index].processor->releaseResources();
    slots.erase (slots.begin() + index);
}

void FXChainProcessor::setEffectEnabled (const juce::String& slotId, bool enabled)
{
    setEffectEnabledAt (findSlotIndex (slotId), enabled);
}

void FXChainProcessor::setEffectEnabledAt (int index, bool enabled)
{
    if (!juce::isPositiveAndBelow (index, (int) slots.size()))
        return;

    auto& slot = slots[(size_t) index];
    slot.enabled = enabled;
    // Only the target moves, so processPiece fades the effect in or out over the ramp instead of
    // switching it with a jump.
    slot.mixGain.setTargetValue (enabled ? 1.0f : 0.0f);
}

bool FXChainProcessor::isEffectEnabled (const juce::String& slotId) const
{
    const int index = findSlotIndex (slotId);
    return index >= 0 && slots[(size_t) index].enabled;
}

void FXChainProcessor::setEffectParameter (const juce::String& slotId, const juce::Identifier& key, float value)
{
    const int index = findSlotIndex (slotId);
    if (index < 0 || !std::isfinite (value))
        return;

    // A hosted plug-in is no BuiltInEffect, so the cast gives null and its slot ignores the call.
    if (auto* effect = dynamic_cast<BuiltInEffect*> (slots[(size_t) index].processor.get()))
        effect->setParameter (key, value);
}

void FXChainProcessor::setPluginParameter (const juce::String& slotId, int index, float normalisedValue)
{
    const int slotIndex = findSlotIndex (slotId);
    if (slotIndex < 0 || !std::isfinite (normalisedValue))
        return;

    auto& slot = slots[(size_t) slotIndex];
    if (slot.type != (int) EffectType::Plugin)
        return;

    const auto& parameters = slot.processor->getParameters();
    // setValueNotifyingHost also informs the parameter's listeners, which a plain setValue would
    // not do.
    if (juce::isPositiveAndBelow (index, parameters.size()))
        parameters[index]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
}

float FXChainProcessor::getPluginParameter (const juce::String& slotId, int index) const
{
    const int slotIndex = findSlotIndex (slotId);
    // The 0 returned for an unknown slot, another type or a bad index cannot be told apart from a
    // parameter that really stands at 0.
    if (slotIndex < 0 || slots[(size_t) slotIndex].type != (int) EffectType::Plugin)
        return 0.0f;

    const auto& parameters = slots[(size_t) slotIndex].processor->getParameters();
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index]->getValue() : 0.0f;
}

float FXChainProcessor::getEffectParameter (const juce::String&, const juce::Identifier&) const
{
    // The document holds the effect values; the chain does not report them.
    return 0.0f;
}

juce::AudioProcessor* FXChainProcessor::getEffectProcessor (const juce::String& slotId) const
{
    return getEffectProcessorAt (findSlotIndex (slotId));
}

juce::AudioProcessor* FXChainProcessor::getEffectProcessorAt (int index) const
{
    return juce::isPositiveAndBelow (index, (int) slots.size()) ? slots[(size_t) index].processor.get() : nullptr;
}

int FXChainProcessor::getEffectTypeAt (int index) const
{
    return juce::isPositiveAndBelow (index, (int) slots.size()) ? slots[(size_t) index].type : 0;
}

juce::String FXChainProcessor::getEffectIdAt (int index) const
{
    return juce::isPositiveAndBelow (index, (int) slots.size()) ? slots[(size_t) index].id : juce::String();
}

void FXChainProcessor::moveEffect (int fromIndex, int toIndex)
{
    const int count = (int) slots.size();
    if (!juce::isPositiveAndBelow (fromIndex, count) || !juce::isPositiveAndBelow (toIndex, count) || fromIndex == toIndex)
        return;

    Slot moved = std::move (slots[(size_t) fromIndex]);
    slots.erase (slots.begin() + fromIndex);
    // toIndex is the position after the removal, so the slot ends up exactly there: in A B C D,
    // moving 0 to 2 leaves B C D and then gives B C A D.
    slots.insert (slots.begin() + toIndex, std::move (moved));
}

juce::String FXChainProcessor::addNewEffect (int type)
{
    const auto slotId = juce::Uuid().toString();
    // An empty string tells the caller that nothing was added, as for a type without a processing
    // class.
    return addEffect (type, slotId) ? slotId : juce::String();
}

const juce::String FXChainProcessor::getName() const { return "FXChain"; }

void FXChainProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // Unusable settings leave the stored rate, block size and slots as they were; with prepared
    // false, processBlock puts out silence until a later call succeeds.
    if (!isUsableDeviceSetting (newSampleRate, maximumBlockSize))
    {
        prepared = false;
        return;
    }

    // Both are stored before the loop below, because prepareSlot reads them from the chain.
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
    // Sized ahead for the longest piece. The setSize in processPiece keeps memory that is large
    // enough, so a stereo crossfade allocates nothing on the audio thread.
    dryBuffer.setSize (2, blockSize);

    for (auto& slot : slots)
        prepareSlot (slot);

    prepared = true;
}

void FXChainProcessor::releaseResources()
{
    for (auto& slot : slots)
        slot.processor->releaseResources();
}

void FXChainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (!prepared)
    {
        buffer.clear();
        return;
    }

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= blockSize)
    {
        processPiece (buffer, midi);
        return;
    }

    // Effects and plug-ins were prepared for blockSize samples at most; a
    // longer block is processed in pieces, and only the first hears the MIDI.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        // This buffer refers to the caller's samples and copies none, so the result lands in
        // place. With a blockSize of 512, a block of 1200 samples runs as 512, 512 and 176.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, numSamples - start));
        processPiece (piece, start == 0 ? midi : emptyMidi);
        // A plug-in may write MIDI into the buffer it is given; clearing keeps that from reaching
        // the next piece.
        emptyMidi.clear();
    }
}

void FXChainProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (auto& slot : slots)
    {
        const float target = slot.enabled ? 1.0f : 0.0f;
        // Keeps the ramp aimed at the enabled flag, whichever way the flag was set.
        if (target != slot.mixGain.getTargetValue())
            slot.mixGain.setTargetValue (target);

        const float gain = slot.mixGain.getCurrentValue();

        // Once the fade-out is over the processor is no longer called, so its state stands still
        // until the slot is enabled again. A slot just switched on also has a gain near 0, but it
        // fails this test and goes on to the crossfade.
        if (!slot.enabled && gain < 0.001f)
        {
            slot.mixGain.skip (numSamples);
            continue;
        }

        // Fully on: no dry copy or blend is needed. skip moves the ramp on by the samples that are
        // not read from it one by one.
        if (slot.enabled && gain > 0.999f)
        {
            slot.mixGain.skip (numSamples);
            runSlot (slot, buffer, midi);
            continue;
        }

        // Crossfading: blend the dry input with the processed signal.
        dryBuffer.setSize (juce::jmax (2, numChannels), numSamples, false, false, true);
        // The dry copy has to be taken before runSlot, which overwrites the buffer in place.
        if (buffer.hasBeenCleared())
            dryBuffer.clear();
        else
            for (int c = 0; c < numChannels; ++c)
                dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);

        runSlot (slot, buffer, midi);

        auto* const* wet = buffer.getArrayOfWritePointers();
        auto* const* dry = dryBuffer.getArrayOfReadPointers();
        for (int i = 0; i < numSamples; ++i)
        {
            // Read once per sample, outside the channel loop, so that all channels share one gain
            // and the ramp keeps its length. At h = 0.25, a dry 0.8 and a wet 0.4 give 0.6 + 0.1 =
            // 0.7.
            const float h = slot.mixGain.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                wet[c][i] = (1.0f - h) * dry[c][i] + h * wet[c][i];
        }
    }
}

void FXChainProcessor::runSlot (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (slot.type == (int) EffectType::Plugin)
        runPlugin (slot, buffer, midi);
    else
        slot.processor->processBlock (buffer, midi);
}

void FXChainProcessor::runPlugin (Slot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto& plugin = *slot.processor;
    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // With stereo on both sides the plug-in works directly in the chain's buffer, without copying.
    if (inputs == 2 && outputs == 2 && numChannels == 2)
    {
        plugin.processBlock (buffer, midi);
    }
    else
    {
        // The plug-in sees exactly its own channels. A layout that changed since
        // preparation, or no output at all, cannot run safely: silence instead.
        auto& own = slot.pluginBuffer;
        if (outputs <= 0 || juce::jmax (inputs, outputs) > own.getNumChannels() || numSamples > own.getNumSamples())
        {
            buffer.clear();
            return;
        }

        // A view of the slot's own memory cut to this piece's length, so the plug-in processes
        // numSamples and not the prepared maximum. It is cleared because plug-in inputs beyond the
        // chain's channels would otherwise still hold samples from an earlier piece.
        juce::AudioBuffer<float> io (own.getArrayOfWritePointers(), own.getNumChannels(), numSamples);
        io.clear();
        // A plug-in with one input hears the average of left and right: 0.6 and 0.2 become 0.4.
        // Other layouts take the channels one to one.
        if (inputs == 1 && numChannels >= 2)
        {
            io.copyFromWithRamp (0, 0, buffer.getReadPointer (0), numSamples, 0.5f, 0.5f);
            io.addFrom (0, 0, buffer, 1, 0, numSamples, 0.5f);
        }
        else
        {
            for (int c = 0; c < juce::jmin (inputs, numChannels); ++c)
                io.copyFrom (c, 0, buffer, c, 0, numSamples);
        }

        plugin.processBlock (io, midi);

        for (int c = 0; c < numChannels; ++c)
        {
            // A single output feeds both left and right. Otherwise channels map one to one, and a
            // channel without a source is cleared so that its unprocessed input does not pass
            // through.
            const int source = outputs == 1 && c < 2 ? 0 : c;
            if (source < outputs)
                buffer.copyFrom (c, 0, io, source, 0, numSamples);
            else
                buffer.clear (c, 0, numSamples);
        }
    }

    // A NaN handed on would spread through the slots that follow, and an effect with feedback
    // could hold on to it. The piece is silenced, and reset asks the plug-in to drop its internal
    // state so that the bad values do not keep coming back.
    if (!isFinite (buffer))
    {
        buffer.clear();
        plugin.reset();
    }
}

// A fixed figure for the whole chain, given without asking the slots.
double FXChainProcessor::getTailLengthSeconds() const { return 3.0; }
