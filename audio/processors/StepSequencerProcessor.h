#pragma once

#include "audio/processors/SpaceObjectProcessor.h"
#include "model/SoundParameters.h"

#include <array>
#include <atomic>
#include <vector>

// The sound engine of a step sequencer: a clock in sixteenth notes of its own
// tempo walks over up to 16 steps (forwards, back and forth, or at random).
// Each step that is on starts a voice playing a region of the sample,
// transposed by the step's pitch and the octave, shaped by a linear attack and
// decay. Up to 8 voices sound at once; a ninth replaces the oldest.
//
// The clock advances before it triggers: a freshly started sequencer first
// sounds the step after step 0, one step period after the start.
//
// Threads: setSample, setNumSteps, setPattern and setStepPitches run on the
// message thread under the engine lock, while the audio thread cannot render.
// Tempo, loop mode, sample bounds, attack, decay and transpose are atomics
// that any thread may set (the engine also sets them from the audio thread for
// modulation). The audio thread publishes the current step and the playhead
// atomically once per block; the waveform, pattern and pitches are written on
// the message thread only.
class StepSequencerProcessor : public SpaceObjectProcessor
{
public:
    static constexpr int maximumSteps = (int) SoundParameters::row (StoredValue::numSteps).maximum;
    static constexpr int numVoices = 8;
    // The attack's range, which the decay shares.
    static constexpr double minimumEnvelopeSeconds = SoundParameters::row (SnapshotParameter::seqAttack).minimum;
    static constexpr double maximumEnvelopeSeconds = SoundParameters::row (SnapshotParameter::seqAttack).maximum;

    explicit StepSequencerProcessor (const ObjectSnapshot* objectSnapshot);
    ~StepSequencerProcessor() override;

    // Message thread, under the engine lock. Takes the buffer's storage (the
    // caller's buffer is left empty) and stops playback. A file rate that is
    // not a positive finite number is taken to be the device's rate.
    void setSample (juce::AudioBuffer<float>&& decoded, double fileSampleRate);
    void setSharedAudio (SharedAudio decoded, double rateOfFile) override;
    const juce::AudioBuffer<float>& getAudio() const noexcept override { return *sampleBuffer; }

    // Message thread, under the engine lock.
    void setNumSteps (int steps);                               // 1..16; the pattern follows, pitches do not
    void setPattern (const std::vector<bool>& steps);           // kept at the number of steps
    void setStepPitches (const std::vector<double>& semitones); // kept at the number of steps

    // Any thread. Values that are not finite are ignored.
    void setTempo (double beatsPerMinute); // a tempo of 0 or below holds the clock
    void setLoopMode (int mode);           // SequencerLoopMode; other values repeat the current step
    void setSampleStart (double fraction); // 0..1
    void setSampleEnd (double fraction);   // 0..1; may lie before the start
    void setAttack (double seconds);       // 0.001..2
    void setDecay (double seconds);        // 0.001..2
    void setOctaveTranspose (int octave);  // octave 4 plays at the written pitch

    // Message thread. start (and reset) rewind to step 0 and cut every voice;
    // stop silences at once.
    void start();
    void reset() override;
    void stop();

    // Starts one voice on frames startFrame..endFrame with the given envelope
    // and pitch, by the same rules as a step; returns the pitch ratio.
    double triggerVoice (int startFrame, int endFrame, double attackSeconds, double decaySeconds, double semitones);

    // Display read-outs.
    bool hasSample() const noexcept { return sampleLength > 0; }
    bool isPlaying() const noexcept { return playing.load(); }
    int getCurrentStep() const noexcept { return currentStep.load(); }
    float getPlayheadFraction() const noexcept { return playheadFraction.load(); }
    int getNumSteps() const noexcept { return numSteps; }
    const std::vector<bool>& getPattern() const noexcept { return pattern; }
    const std::vector<double>& getStepPitches() const noexcept { return stepPitches; }
    double getTempo() const noexcept { return tempo.load(); }
    double getSampleStart() const noexcept { return sampleStart.load(); }
    double getSampleEnd() const noexcept { return sampleEnd.load(); }
    double getAttack() const noexcept { return attack.load(); }
    double getDecay() const noexcept { return decay.load(); }
    int getTranspose() const noexcept { return transpose.load(); }

    using SpaceObjectProcessor::processBlock;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    struct Voice
    {
        bool active = false;
        double position = 0.0;
        double age = 0.0;
        double attackLength = 0.0;
        double decayLength = 0.0;
        int endPosition = 0;
        double ratio = 1.0;
    };

    void rewind() noexcept;
    void advanceStep() noexcept;
    int startVoice (double startPosition, int endPosition, double attackSeconds, double decaySeconds, double semitones) noexcept;
    void renderVoices (float* const* output, int numChannels, int sampleIndex, double fileRateFactor) noexcept;

    SharedAudio sampleBuffer = noAudio();
    int sampleLength = 0;
    double fileSampleRate = 0.0;
    int numSteps = (int) SoundParameters::defaultOf (StoredValue::numSteps);
    std::vector<bool> pattern;
    std::vector<double> stepPitches;
    std::atomic<double> tempo{ SoundParameters::defaultOf (SnapshotParameter::seqTempo) };
    std::atomic<int> loopMode{ 0 };
    std::atomic<double> sampleStart{ SoundParameters::defaultOf (SnapshotParameter::sampleStart) };
    std::atomic<double> sampleEnd{ SoundParameters::defaultOf (SnapshotParameter::sampleEnd) };
    std::atomic<double> attack{ SoundParameters::defaultOf (SnapshotParameter::seqAttack) };
    std::atomic<double> decay{ SoundParameters::defaultOf (SnapshotParameter::seqDecay) };
    std::atomic<int> transpose{ 0 };
    std::array<Voice, numVoices> voices;
    int lastTriggeredVoice = 0;
    double deviceSampleRate = 44100.0;
    std::atomic<int> currentStep{ 0 };
    int direction = 1;
    int samplesPerStep = 0;
    int sampleCounter = 0;
    std::atomic<bool> playing{ false };
    std::atomic<float> playheadFraction{ 0.0f };
    bool prepared = false;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSequencerProcessor)
};
