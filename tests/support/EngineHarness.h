#pragma once

#include "audio/engine/AudioEngine.h"
#include "audio/engine/OfflineAudioDevice.h"
#include "model/Composition.h"
#include "model/TreeKeys.h"
#include "support/TempFolder.h"

#include <memory>

// An AudioEngine on a composition of its own, driven through its device
// callback by an offline device, with helpers to build documents for it.
// Everything runs on the calling (message) thread.
class EngineHarness
{
public:
    explicit EngineHarness (double sampleRate = 48000.0, int blockSize = 512, int numOutputs = 2);
    ~EngineHarness();

    // Points the engine at the current Space, then starts the device, so the
    // Space is there from the first block (no fade in).
    void start();
    void play() { engine->getTransport().play(); }

    // Renders blocks through the device callback and returns the outputs.
    juce::AudioBuffer<float> render (int numBlocks);
    juce::AudioBuffer<float> renderSamples (int numSamples);

    juce::ValueTree space() const { return composition.getCurrentSpace(); }
    juce::ValueTree objects() const { return space().getChildWithName (TreeKeys::objects); }

    // A new Space appended to the composition (not made current).
    juce::ValueTree addSpace();

    // A default object of the type at the position, not yet added to a Space.
    static juce::ValueTree makeObject (int type, float x, float y, float z);
    // A looper playing a constant (DC) file of the given level, not yet added.
    juce::ValueTree makeDcLooper (float level, float x, float y = 1.0f, float z = 0.0f);
    // Adds to the Space's objects (the current one by default), without undo.
    juce::ValueTree add (const juce::ValueTree& object, juce::ValueTree targetSpace = {});

    static juce::ValueTree makeEffect (int type);
    // Appends an effect to an object's (or Space's) chain, creating the chain node when needed.
    static juce::ValueTree addEffect (juce::ValueTree owner, int type, juce::UndoManager* undo = nullptr);
    static juce::ValueTree addLfo (juce::ValueTree object, const juce::String& target, float rate, float depth, int shape = 0);

    juce::File dcFile (float level, double seconds = 2.0);
    // A sine file at the harness's rate; a whole number of cycles makes it loop seamlessly.
    juce::File toneFile (double frequency, float level, double seconds = 2.0);
    juce::ValueTree makeToneLooper (double frequency, float level, float x, float y, float z);

    juce::UndoManager undo;
    Composition composition{ &undo };
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<OfflineAudioDevice> device;
    TempFolder folder;
    double sampleRate;
    int blockSize;
    int numOutputs;
};
