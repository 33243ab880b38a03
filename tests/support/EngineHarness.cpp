/*
 * Drives an AudioEngine without a sound card: the test builds a document in the composition,
 * starts the engine, and pulls audio by calling the device callback block by block on its own
 * thread. Time advances only while rendering, and successive renders carry on from where the
 * engine stopped. The document helpers return ValueTrees that refer to shared nodes, so a test can
 * keep editing an object after adding it. Audio files are written to the harness's temporary
 * folder when first asked for.
 */
#include "support/EngineHarness.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/TestSignals.h"

#include <cmath>

EngineHarness::EngineHarness (double rate, int size, int outputs)
    : sampleRate (rate)
    , blockSize (size)
    , numOutputs (outputs)
{
    engine = std::make_unique<AudioEngine> (composition);
    device = std::make_unique<OfflineAudioDevice> (sampleRate, blockSize, numOutputs);
}

// The engine was handed a raw pointer to the device, and members are destroyed in reverse order,
// device first. Stopping and resetting the engine here makes it go while the device and the
// composition still exist.
EngineHarness::~EngineHarness()
{
    if (engine != nullptr)
        engine->audioDeviceStopped();

    engine.reset();
}

void EngineHarness::start()
{
    engine->setCurrentSpace (composition.getCurrentSpace());
    engine->audioDeviceAboutToStart (device.get());
}

// The last block is shortened to fit: 1200 samples at a block size of 512 render as 512, 512 and
// 176. With no outputs the buffers still have one channel, which stays silent in the result, while
// the engine is told of zero.
juce::AudioBuffer<float> EngineHarness::renderSamples (int numSamples)
{
    juce::AudioBuffer<float> result (juce::jmax (1, numOutputs), numSamples);
    result.clear();
    juce::AudioBuffer<float> block (juce::jmax (1, numOutputs), blockSize);
    const juce::AudioIODeviceCallbackContext context{};

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = juce::jmin (blockSize, numSamples - start);
        engine->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), numOutputs, n, context);

        for (int c = 0; c < numOutputs; ++c)
            result.copyFrom (c, start, block, c, 0, n);
    }

    return result;
}

juce::AudioBuffer<float> EngineHarness::render (int numBlocks) { return renderSamples (numBlocks * blockSize); }

juce::ValueTree EngineHarness::addSpace()
{
    auto newSpace = createDefaultSpace ("Other", juce::Colours::red);
    composition.insertSpace (newSpace, -1);
    return composition.getSpace (composition.getSpaceCount() - 1);
}

juce::ValueTree EngineHarness::makeObject (int type, float x, float y, float z)
{
    auto object = createDefaultSpaceObject ("Object", type);
    object.setProperty (TreeKeys::posX, (double) x, nullptr);
    object.setProperty (TreeKeys::posY, (double) y, nullptr);
    object.setProperty (TreeKeys::posZ, (double) z, nullptr);
    return object;
}

// The name carries the level and length, as in "dc0.5000_2.00.wav", so a repeated request reuses
// the file. Levels equal to four decimals share one.
juce::File EngineHarness::dcFile (float level, double seconds)
{
    const auto file = folder / ("dc" + juce::String (level, 4) + "_" + juce::String (seconds, 2) + ".wav");

    if (!file.existsAsFile())
        TestSignals::writeWav (file, TestSignals::dc (1, (int) (seconds * sampleRate), level), sampleRate);

    return file;
}

juce::File EngineHarness::toneFile (double frequency, float level, double seconds)
{
    const auto file =
        folder
        / ("tone" + juce::String (frequency, 2) + "_" + juce::String (level, 4) + "_" + juce::String (seconds, 2) + ".wav");

    // Rounding keeps a product that lands just below a whole number from losing a sample, which
    // would spoil the loop: 1000 Hz for 2 seconds is exactly 2000 cycles.
    if (!file.existsAsFile())
        TestSignals::writeWav (
            file, TestSignals::sine (1, (int) std::lround (seconds * sampleRate), frequency, sampleRate, level), sampleRate);

    return file;
}

juce::ValueTree EngineHarness::makeToneLooper (double frequency, float level, float x, float y, float z)
{
    auto object = makeObject ((int) ObjectType::WaveLooper, x, y, z);
    object.setProperty (TreeKeys::audioFile, toneFile (frequency, level).getFullPathName(), nullptr);
    return object;
}

juce::ValueTree EngineHarness::makeDcLooper (float level, float x, float y, float z)
{
    auto object = makeObject ((int) ObjectType::WaveLooper, x, y, z);
    object.setProperty (TreeKeys::audioFile, dcFile (level).getFullPathName(), nullptr);
    return object;
}

// An invalid targetSpace, the default, stands for the current Space. The returned tree is the node
// now in the document, not a copy.
juce::ValueTree EngineHarness::add (const juce::ValueTree& object, juce::ValueTree targetSpace)
{
    if (!targetSpace.isValid())
        targetSpace = space();

    auto list = targetSpace.getChildWithName (TreeKeys::objects);
    list.appendChild (object, nullptr);
    return object;
}

// Each effect gets a fresh id of 32 hex digits, so two of the same type can be told apart.
juce::ValueTree EngineHarness::makeEffect (int type)
{
    juce::ValueTree effect (TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toDashedString().removeCharacters ("-"), nullptr);
    effect.setProperty (TreeKeys::effectType, type, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    return effect;
}

// Creating the chain and appending the effect both go through the undo manager, so undoing takes
// back both. The effect's properties are set before it is attached, so listeners see it complete.
juce::ValueTree EngineHarness::addEffect (juce::ValueTree owner, int type, juce::UndoManager* undo)
{
    auto chain = owner.getChildWithName (TreeKeys::fxChain);

    if (!chain.isValid())
    {
        chain = juce::ValueTree (TreeKeys::fxChain);
        owner.appendChild (chain, undo);
    }

    auto effect = makeEffect (type);
    chain.appendChild (effect, undo);
    return effect;
}

// Each call appends another LFO and leaves earlier ones in place. It is attached last, with all
// its properties set and its phase at 0.
juce::ValueTree EngineHarness::addLfo (juce::ValueTree object, const juce::String& target, float rate, float depth, int shape)
{
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, target, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, (double) rate, nullptr);
    lfo.setProperty (TreeKeys::lfoDepth, (double) depth, nullptr);
    lfo.setProperty (TreeKeys::lfoShape, shape, nullptr);
    lfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
    object.appendChild (lfo, nullptr);
    return lfo;
}
