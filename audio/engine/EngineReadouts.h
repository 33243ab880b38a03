#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// What the interface may read of the running engine: the values the audio
// thread publishes once per block (modulated positions, levels, playheads,
// oscillator and gravity values, grains, spectrum bands) and the display
// records of the sound engines. Every call returns a copy; nothing handed out
// points into the engine, so a record stays valid whatever the engine does
// afterwards (a file swapped, an object removed, a Space switched).
//
// Threads: call from the message thread only. The calls never take the
// engine's lock and never wait for the audio thread, so painting and timers
// may poll them at their own rate. The values are those of the last block
// (or, while no device runs, the stored ones).
class EngineReadouts
{
public:
    struct WaveformDisplayInfo
    {
        std::vector<float> waveform; // the 256-point overview of the loaded file
        float playhead = 0.0f;
        bool playing = false;
        float regionStart = 0.0f;
        float regionEnd = 1.0f;
    };

    struct SequencerDisplayInfo
    {
        int numSteps = 0;
        std::vector<bool> pattern;
        std::vector<double> pitches;
        int currentStep = 0;
        bool playing = false;
    };

    struct GrainDisplayInfo
    {
        float start = 0.0f;
        float progress = 0.0f;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
    };

    struct GranularDisplayInfo
    {
        std::vector<GrainDisplayInfo> grains;
        int density = 0;
        float position = 0.0f;
        float spread = 0.0f;
        bool playing = false;
    };

    // One object of the current Space as the canvas draws it in one frame.
    struct ObjectFrame
    {
        juce::String uuid;
        int type = 0;                       // ObjectType
        float x = 0.0f, y = 0.0f, z = 0.0f; // position after paths, oscillators and gravity
        float level = 0.0f;                 // peak of the object's output in the last block, after gain, mute and solo
        bool playing = false;               // its sound engine runs (a Path never plays)
        bool followingPath = false;
        float pathPhase = 0.0f; // 0..1, meaningful while following
        juce::uint32 soundChanges = 0; // grows whenever the sound shown for the object changes
    };

    static constexpr int numSpectrumBands = 64;

    virtual ~EngineReadouts() = default;

    // Every object of the current Space, in no particular order. The vector
    // is overwritten and resized to the number of objects; reusing one
    // vector frame after frame keeps the call from allocating once it has
    // grown to the Space's size.
    virtual void getObjectFrames (std::vector<ObjectFrame>& frames) const = 0;

    // One object's values. Each answers 0 or false for an unknown uuid.
    virtual float getLfoModulation (const juce::String& uuid, const juce::Identifier& target) const = 0;
    virtual float getGravityModulation (const juce::String& uuid, const juce::Identifier& key) const = 0;
    virtual float getEffectGravityModulation (const juce::String& uuid, int slotIndex,
                                              const juce::Identifier& parameterId) const = 0;
    virtual bool getPathFollowPhase (const juce::String& uuid, float& phase) const = 0;
    virtual bool getModulatedPosition (const juce::String& uuid, float& x, float& y, float& z) const = 0;
    virtual bool getWaveformDisplayInfo (const juce::String& uuid, WaveformDisplayInfo& info) const = 0;
    virtual bool getSequencerDisplayInfo (const juce::String& uuid, SequencerDisplayInfo& info) const = 0;
    virtual bool getGranularDisplayInfo (const juce::String& uuid, GranularDisplayInfo& info) const = 0;
    // Copies numSpectrumBands values into bands.
    virtual bool getSpectrumBands (const juce::String& uuid, float* bands) const = 0;

    // The engine as a whole.
    virtual bool isCrossfadeActive() const noexcept = 0;
    virtual double getCrossfadeProgress() const noexcept = 0;
    virtual int getMissedBlockCount() const noexcept = 0;
};
