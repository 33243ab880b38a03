#pragma once

#include "audio/processors/SpaceObjectProcessor.h"
#include "model/SoundParameters.h"

#include <array>
#include <atomic>
#include <vector>

// One sounding grain as the canvas shows it.
struct ActiveGrain
{
    float start = 0.0f;    // first source sample, as a fraction of the source
    float progress = 0.0f; // age over length, 0..1
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    bool active = true;
};

// The gain of a grain envelope at a progress of 0..1, as grains are rendered:
// Hann (0, and any unknown value), Triangle (1), Gaussian (2) or Rectangular (3).
float grainEnvelopeGain (float progress, int envelope) noexcept;

// The sound engine of a grain cloud: short enveloped grains taken from a mono
// source around a movable position, each panned at random between left and
// right with equal power. Grains start at a set rate while fewer than the
// density limit sound; up to 64 exist at once. A source recorded at another
// rate than the device's plays at its own pitch.
//
// Threads: setSource runs on the message thread under the engine lock, while
// the audio thread cannot render. The settings are atomics that any thread may
// set (the engine also sets them from the audio thread for modulation); they
// are read once per block or once per grain. The audio thread publishes the
// grains for display at the end of every block through a sequence lock: the
// message thread reads a consistent copy without ever blocking the audio thread.
class GranularProcessor : public SpaceObjectProcessor
{
public:
    static constexpr int numGrainSlots = 64;
    static constexpr float outputGain = 0.3f;

    explicit GranularProcessor (const ObjectSnapshot* objectSnapshot);
    ~GranularProcessor() override;

    // Message thread, under the engine lock. Takes the buffer's storage (the
    // caller's buffer is left empty); a buffer of several channels is mixed down
    // to their mean. Stops playback. A file rate that is not a positive finite
    // number is taken to be the device's rate.
    void setSource (juce::AudioBuffer<float>&& mono, double fileSampleRate);
    // A shared buffer of one channel is played as it is; one of several is
    // mixed down into a buffer of this engine's own.
    void setSharedAudio (SharedAudio decoded, double rateOfFile) override;
    const juce::AudioBuffer<float>& getAudio() const noexcept override { return *source; }

    // The mean of a buffer's channels, as one channel. Message thread.
    static SharedAudio mixedToMono (const juce::AudioBuffer<float>& buffer);

    // Any thread. Values that are not finite are ignored.
    void setGrainSize (float milliseconds); // kept in the sound parameter range
    void setDensity (int grainCount);       // 1..64 sounding at once
    void setPosition (float fraction);      // 0..1 of the source
    void setSpread (float fraction);        // 0..1 of the source around the position
    void setSpeed (float grainsPerSecond);  // 0.1..100
    void setPitch (float ratio);            // 0.25..4
    void setEnvelope (int envelope);        // GrainEnvelope, 0..3

    // Message thread. start resumes with a grain at once; stop keeps the grains
    // in flight for the next start; reset clears them and plays when a source
    // is loaded.
    void start();
    void stop();
    void reset() override;

    // Message thread: makes the random grain starts and pans repeatable.
    void setRandomSeed (juce::int64 seed);

    // Display read-outs; never block the audio thread.
    std::vector<ActiveGrain> getActiveGrains() const;
    bool hasSource() const noexcept { return sourceLength > 0; }
    int getSourceLength() const noexcept { return sourceLength; }
    bool isPlaying() const noexcept { return playing.load(); }
    float getPlayhead() const noexcept { return playhead.load(); }
    float getGrainSize() const noexcept { return grainSize.load(); }
    int getDensity() const noexcept { return density.load(); }
    float getPosition() const noexcept { return position.load(); }
    float getSpread() const noexcept { return spread.load(); }
    float getSpeed() const noexcept { return speed.load(); }
    float getPitch() const noexcept { return pitch.load(); }
    int getEnvelope() const noexcept { return envelope.load(); }

    using SpaceObjectProcessor::processBlock;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    struct Grain
    {
        juce::int64 start = 0; // first source sample
        int length = 0;        // output samples, at least 1
        int age = 0;
        float pitch = 1.0f;
        double increment = 1.0; // source samples per output sample: pitch x file rate / device rate
        float gainLeft = 0.5f;
        float gainRight = 0.5f;
        int envelope = 0;
        bool active = false;
    };

    struct PublishedGrain
    {
        std::atomic<float> start{ 0.0f }, progress{ 0.0f }, gainLeft{ 0.0f }, gainRight{ 0.0f };
        std::atomic<bool> active{ false };
    };

    void clearGrains() noexcept;
    void enforceDensity (int limit) noexcept;
    void spawnGrain (int limit) noexcept;
    void renderGrains (float* left, float* right, int from, int to) noexcept;
    void publishGrains() noexcept;

    std::array<Grain, numGrainSlots> grains;
    SharedAudio source = noAudio();
    int sourceLength = 0;
    double fileSampleRate = 0.0;
    double deviceSampleRate = 44100.0;
    std::atomic<float> grainSize{ (float) SoundParameters::defaultOf (SnapshotParameter::grainSize) };
    std::atomic<int> density{ (int) SoundParameters::defaultOf (SnapshotParameter::grainDensity) };
    std::atomic<float> position{ (float) SoundParameters::defaultOf (SnapshotParameter::grainPosition) };
    std::atomic<float> spread{ (float) SoundParameters::defaultOf (SnapshotParameter::grainSpread) };
    std::atomic<float> speed{ (float) SoundParameters::defaultOf (SnapshotParameter::grainSpeed) };
    std::atomic<float> pitch{ (float) SoundParameters::defaultOf (SnapshotParameter::grainPitch) };
    std::atomic<int> envelope{ 0 };
    std::atomic<bool> playing{ false };
    std::atomic<float> playhead{ 0.0f };
    int spawnCountdown = 0;
    bool prepared = false;
    juce::Random random;

    std::array<PublishedGrain, numGrainSlots> published;
    std::atomic<juce::uint32> publishSequence{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GranularProcessor)
};
