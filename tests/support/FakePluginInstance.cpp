/*
 * Plays the part of a hosted plug-in whose behaviour a test can predict and look into. The
 * constructor fixes the bus layout and adds the parameters, prepareToPlay and releaseResources
 * move the running rate and block size between 0 and real values, and processBlock applies either
 * the test's own function or a gain. Counters and running values are atomics that the header's
 * getters read back, and a state restore samples the running rate, so the order of preparing and
 * restoring shows.
 */
#include "support/FakePluginInstance.h"

namespace
{
// A host parameter as a plug-in format would provide it.
class FakeParameter : public juce::AudioPluginInstance::HostedParameter
{
public:
    explicit FakeParameter (float initial)
        : value (initial)
    {
    }

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    // The same for both parameters, whatever they start at: the second one starts at 0.5 and still
    // reports 1.0 here.
    float getDefaultValue() const override { return 1.0f; }
    juce::String getName (int) const override { return "Gain"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override { return "gain"; }

private:
    // Atomic because a host may set it on one thread while processBlock reads it on another.
    std::atomic<float> value;
};
} // namespace

// Static, since it runs in the constructor's initialiser list before the base class exists. A
// count of 0 adds no bus on that side.
juce::AudioProcessor::BusesProperties FakePluginInstance::busesFor (int inputs, int outputs)
{
    BusesProperties buses;
    if (inputs > 0)
        buses = buses.withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (inputs), true);
    if (outputs > 0)
        buses = buses.withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (outputs), true);
    return buses;
}

FakePluginInstance::FakePluginInstance (int inputs, int outputs, bool acceptsStereo)
    : juce::AudioPluginInstance (busesFor (inputs, outputs))
    , stereoAccepted (acceptsStereo)
{
    // The order matters: processBlock takes its gain from index 0, so this one is heard and the
    // second never changes the sound.
    addHostedParameter (std::make_unique<FakeParameter> (1.0f));
    addHostedParameter (std::make_unique<FakeParameter> (0.5f));
}

FakePluginInstance::~FakePluginInstance()
{
    // The flag belongs to the test and must outlive the instance.
    if (destroyed != nullptr)
        *destroyed = true;
}

void FakePluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.pluginFormatName = "Fake";
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
}

const juce::String FakePluginInstance::getName() const { return "Fake"; }

void FakePluginInstance::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Counted before the early return, so ignored preparations count too.
    ++prepares;

    // A host that reports new settings before preparing is ignored while the instance still runs:
    // running at 44100, then told 48000 and prepared at 48000, it keeps runningRate at 44100.
    // After a release runningRate is 0, so even unchanged settings are taken.
    if (runningRate.load() > 0.0 && getSampleRate() == sampleRate && getBlockSize() == maximumBlockSize)
        return;

    runningRate = sampleRate;
    runningBlockSize = maximumBlockSize;
    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
}

void FakePluginInstance::releaseResources()
{
    runningRate = 0.0;
    runningBlockSize = 0;
}

void FakePluginInstance::reset() { ++resets; }

void FakePluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    lastChannels = buffer.getNumChannels();
    const int channels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

    if (process)
    {
        process (buffer);
        return;
    }

    // Every channel of its own layout is touched, wherever the host put them.
    const float gain = getParameters()[0]->getValue();
    // The bound comes from the layout, not from the buffer, so the buffer needs that many
    // channels. With 1 input and 2 outputs, channel 0 gets the gain and channel 1 is silenced.
    for (int c = 0; c < channels; ++c)
    {
        float* samples = buffer.getArrayOfWritePointers()[c];
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = c < getTotalNumInputChannels() ? samples[i] * gain : 0.0f;
    }
}

bool FakePluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout == getBusesLayout())
        return true;
    return stereoAccepted && layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
           && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

double FakePluginInstance::getTailLengthSeconds() const { return 0.0; }

bool FakePluginInstance::acceptsMidi() const { return false; }

bool FakePluginInstance::producesMidi() const { return false; }

juce::AudioProcessorEditor* FakePluginInstance::createEditor() { return nullptr; }

bool FakePluginInstance::hasEditor() const { return false; }

int FakePluginInstance::getNumPrograms() { return 1; }

int FakePluginInstance::getCurrentProgram() { return 0; }

void FakePluginInstance::setCurrentProgram (int) {}

const juce::String FakePluginInstance::getProgramName (int) { return {}; }

void FakePluginInstance::changeProgramName (int, const juce::String&) {}

void FakePluginInstance::getStateInformation (juce::MemoryBlock&) {}

// The data is ignored; only the rate running at this moment is noted, 0 if not prepared.
void FakePluginInstance::setStateInformation (const void*, int) { noteStateRestored(); }
