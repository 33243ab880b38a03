#pragma once

#include "audio/processors/SpaceObjectProcessor.h"
#include "model/SoundParameters.h"

#include <atomic>
#include <vector>

// The sound engine of a wave looper: plays one decoded audio file at a variable
// rate, forwards or backwards, once or looping inside a loop region, resampled
// from the file's rate to the device's. Offers a 256-point waveform overview,
// a playhead and the loop bounds for the canvas.
//
// Threads: rate, loop bounds, looping and playing are atomics that any thread
// may set (the engine also sets them from the audio thread for modulation); the
// audio thread reads them once per block. The file buffer changes only in
// setBuffer (or setAudio), which the engine calls under its lock while the audio
// thread cannot render. The playhead is published atomically for display; the
// waveform is written and read on the message thread only.
class WaveLooperProcessor : public SpaceObjectProcessor
{
public:
    static constexpr double minimumRate = SoundParameters::row (SnapshotParameter::playbackRate).minimum;
    static constexpr double maximumRate = SoundParameters::row (SnapshotParameter::playbackRate).maximum;
    // Rates closer to 0 than this are silent and hold the position.
    static constexpr double silentRate = 0.001;

    explicit WaveLooperProcessor (const ObjectSnapshot* objectSnapshot);
    ~WaveLooperProcessor() override;

    // Message thread, under the engine lock. Takes the buffer's storage (the
    // caller's buffer is left empty), stops playback and rewinds. A file rate
    // that is not a positive finite number is taken to be the device's rate.
    void setBuffer (juce::AudioBuffer<float>&& decoded, double fileSampleRate);
    void setSharedAudio (SharedAudio decoded, double rateOfFile) override;
    const juce::AudioBuffer<float>& getAudio() const noexcept override { return *fileBuffer; }

    // Any thread. Values that are not finite numbers are ignored.
    void setRate (double newRate);       // kept within -2..2; negative plays backwards
    void setLoopStart (double fraction); // kept within 0..1
    void setLoopEnd (double fraction);   // kept within 0..1; may lie before the start
    void setLooping (bool shouldLoop);

    // Message thread. Play starts at the loop start going forwards, or at the
    // file's last sample going backwards; stop keeps the position.
    void play();
    void stop();

    bool hasAudio() const noexcept { return fileLength > 0; }
    bool isPlaying() const noexcept { return playing.load(); }
    bool isLooping() const override { return looping.load(); }
    double getRate() const noexcept { return rate.load(); }
    double getLoopStart() const noexcept { return loopStart.load(); }
    double getLoopEnd() const noexcept { return loopEnd.load(); }

    // Display read-outs: the playhead as a fraction of the file (0..1), and 256
    // peak magnitudes (message thread only).
    float getPlayheadFraction() const noexcept { return playheadFraction.load(); }

    // The read position in file samples (audio thread's value).
    double getPlaybackPosition() const noexcept { return position; }

    using SpaceObjectProcessor::processBlock;
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    void rebuildWaveform();
    void publishPlayhead() noexcept;

    SharedAudio fileBuffer = noAudio();
    int fileLength = 0;
    double fileSampleRate = 44100.0;
    double deviceSampleRate = 44100.0;
    double position = 0.0;
    std::atomic<double> rate{ SoundParameters::defaultOf (SnapshotParameter::playbackRate) };
    std::atomic<double> loopStart{ SoundParameters::defaultOf (SnapshotParameter::loopStart) };
    std::atomic<double> loopEnd{ SoundParameters::defaultOf (SnapshotParameter::loopEnd) };
    std::atomic<bool> looping{ true };
    std::atomic<bool> playing{ false };
    std::atomic<float> playheadFraction{ 0.0f };
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveLooperProcessor)
};
