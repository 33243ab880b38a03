// A plug-in with known behaviour for the tests. The name of the bundle it was
// loaded from chooses the behaviour (see CMakeLists.txt), so one compiled
// plug-in serves as a stereo gain, a mono gain, one that crashes, one that
// hangs and one that floods its output. A file named "crash-on-load" in the
// bundle's Contents folder makes any copy crash.

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <thread>

namespace
{
enum class Behaviour
{
    stereoGain,
    monoGain,
    crashOnLoad,
    hangOnLoad,
    floodOutput
};

constexpr const char* crashMarkerName = "crash-on-load";

// dladdr, given this function's own address, yields the path of the shared library holding it, so
// each copy of the bundle finds its own name. A library at Contents/x86_64-linux/GainMono.so gives
// the name "GainMono" and a marker path of Contents/crash-on-load. The marker is looked for first
// and so overrides the name's ending.
Behaviour behaviourOfThisBundle()
{
    Dl_info info{};
    if (dladdr (reinterpret_cast<void*> (&behaviourOfThisBundle), &info) == 0 || info.dli_fname == nullptr)
        return Behaviour::stereoGain;

    const juce::File module (juce::CharPointer_UTF8 (info.dli_fname));
    const auto name = module.getFileNameWithoutExtension();

    // A marker file in the bundle makes any copy crash, so a test can turn a bad
    // plug-in into a good one without renaming it.
    if (module.getParentDirectory().getSiblingFile (crashMarkerName).exists())
        return Behaviour::crashOnLoad;

    // The endings are case-sensitive: "GainMono" is mono, while "Gainmono" matches none of them
    // and falls through to the stereo gain.
    if (name.endsWith ("Mono"))
        return Behaviour::monoGain;
    if (name.endsWith ("Crash"))
        return Behaviour::crashOnLoad;
    if (name.endsWith ("Hang"))
        return Behaviour::hangOnLoad;
    if (name.endsWith ("Flood"))
        return Behaviour::floodOutput;
    return Behaviour::stereoGain;
}

void crash()
{
    // Without volatile the compiler could drop the write to a null pointer as undefined behaviour,
    // and the crash would not happen.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void flood (std::FILE* stream)
{
    // 1023 characters and the newline make 1024 bytes a line, so 4096 lines come to 4,194,304
    // bytes on each stream.
    const std::string line (1023, 'x');
    for (int i = 0; i < 4096; ++i) // 4 MB, far more than a pipe holds
    {
        std::fputs (line.c_str(), stream);
        std::fputc ('\n', stream);
    }
    std::fflush (stream);
}

class TestGainProcessor final : public juce::AudioProcessor
{
public:
    explicit TestGainProcessor (Behaviour b)
        : juce::AudioProcessor (busesFor (b))
    {
        // addParameter passes ownership to the base class; the members only keep pointers for
        // quick access. The default of 1.0 leaves the signal as it is.
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 2.0f, 1.0f));
        addParameter (invert = new juce::AudioParameterBool ({ "invert", 1 }, "Invert", false));
        addParameter (mute = new juce::AudioParameterBool ({ "mute", 1 }, "Mute", false));
    }

    const juce::String getName() const override { return JucePlugin_Name; }

    // Input and output must have the same layout, mono or stereo. A disabled bus equals neither
    // and is refused. The behaviour plays no part here: it sets the default layout only.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        return in == layouts.getMainOutputChannelSet()
               && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Mute wins over invert: a gain of 0.5 gives -0.5 when inverted and 0 when muted. The
        // factor is read once and applied to the whole buffer without a ramp, so a change takes
        // effect at the start of a block.
        const float factor = mute->get() ? 0.0f : (invert->get() ? -gain->get() : gain->get());
        buffer.applyGain (factor);
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // The gain is stored as its plain value from 0 to 2, not normalised. setStateInformation looks
    // for the same tag and attribute names, so the two must change together.
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::XmlElement state ("OskraTestGainState");
        state.setAttribute ("gain", (double) gain->get());
        state.setAttribute ("invert", invert->get());
        state.setAttribute ("mute", mute->get());
        copyXmlToBinary (state, destData);
    }

    // Data that does not decode to XML, or has another tag, leaves the parameters untouched. In a
    // state that is accepted, a missing gain becomes 1.0 and a missing switch becomes off.
    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto state = getXmlFromBinary (data, sizeInBytes);
        if (state == nullptr || !state->hasTagName ("OskraTestGainState"))
            return;

        *gain = (float) state->getDoubleAttribute ("gain", 1.0);
        *invert = state->getBoolAttribute ("invert");
        *mute = state->getBoolAttribute ("mute");
    }

private:
    // Static because it runs while the base class is being constructed, before any member of this
    // class exists.
    static BusesProperties busesFor (Behaviour behaviour)
    {
        const auto layout = behaviour == Behaviour::monoGain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        return BusesProperties().withInput ("Input", layout, true).withOutput ("Output", layout, true);
    }

    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterBool* invert = nullptr;
    juce::AudioParameterBool* mute = nullptr;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto behaviour = behaviourOfThisBundle();

    switch (behaviour)
    {
        case Behaviour::crashOnLoad:
            crash();
            break;
        case Behaviour::hangOnLoad:
            // The sleep ends by itself, so a process nobody kills goes on after three minutes and
            // gets a working processor.
            std::this_thread::sleep_for (std::chrono::minutes (3));
            break;
        case Behaviour::floodOutput:
            // Standard output is written in full before standard error starts, so a blocking pipe
            // that nobody drains holds the load up at the first stream.
            flood (stdout);
            flood (stderr);
            break;
        case Behaviour::stereoGain:
        case Behaviour::monoGain:
            break;
    }

    // The caller owns the processor. After a hang or a flood it is a stereo gain, since only
    // monoGain selects the mono layout.
    return new TestGainProcessor (behaviour);
}
