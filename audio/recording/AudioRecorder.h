#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Composition;
class RecordingFileWriter;

// Records what the engine plays into 24-bit stereo WAV files: one "Mix.wav",
// or one file (stem) per object, in a new take folder per recording.
//
// Threads:
// - start, stop and deviceStopped run on the message thread (deviceStopped
//   may also run on the thread that stops the device); the recorder
//   serialises them. None of them may run on the audio thread.
// - The write calls, isRecording and getMode run on the audio thread, one
//   thread at a time. They never allocate, lock or wait: samples go into a
//   lock-free FIFO per file and "RecordingThread" writes them to disk.
// - A take is built completely before the audio thread can see it; stop takes
//   it away and waits until the audio thread has left any write call before
//   it closes the files, so no write ever reaches a closed file.
//
// What the engine calls from its audio block, while it holds its engine lock:
// - mix mode (getMode() == mixMode): writeMix (final stereo mix, N) once.
// - stem mode (getMode() == stemMode): for every object of the current and the
//   outgoing Space, writeStem (uuid, object buffer, N) when it sounds, or
//   writeStemSilence (uuid, N) when it is muted or silent; then, once at the
//   end of the block, writeSilenceForOtherStems (N), which gives every stem
//   that got nothing in this block N samples of silence.
// From audioDeviceStopped the engine calls deviceStopped().
class AudioRecorder
{
public:
    static constexpr int mixMode = 0;
    static constexpr int stemMode = 1;

    // Texts the user sees.
    static constexpr const char* alreadyRecordingText = "Already recording.";
    static constexpr const char* folderFailedText = "Could not create session directory: ";
    static constexpr const char* fileFailedText = "Could not create file: ";
    static constexpr const char* writerFailedText = "Could not create WAV writer for: ";
    static constexpr const char* mixFileFailedText = "Could not create Mix.wav";
    static constexpr const char* mixWriterFailedText = "Could not create WAV writer for Mix.wav";
    static constexpr const char* deviceStoppedText = "The recording stopped because the audio device stopped.";
    // Warnings when a take ends: "Lost 512 samples in Mix.wav because ...".
    static constexpr const char* lostSamplesStart = "Lost ";
    static constexpr const char* lostSamplesMiddle = " samples in ";
    static constexpr const char* lostSamplesEnd = " because the disk could not keep up; silence stands in for them.";
    static constexpr const char* writeFailedStart = "Could not write all of ";
    static constexpr const char* writeFailedEnd = "; the disk may be full.";

    // Names on disk and in the settings.
    static constexpr const char* recordingDirKey = "recordingDir";
    static constexpr const char* defaultFolderName = "Oskra Recordings";
    static constexpr const char* takeFolderFormat = "Session_%Y-%m-%d_%H-%M-%S";
    static constexpr const char* mixFileName = "Mix.wav";
    static constexpr const char* untitledName = "Untitled";
    static constexpr const char* threadName = "RecordingThread";

    static constexpr int bitsPerSample = 24;
    static constexpr int fifoSamples = 65536;
    static constexpr int streamBufferBytes = 32768;
    static constexpr int threadStopTimeoutMs = 2000;

    // One object to record as a stem.
    struct StemSource
    {
        juce::String uuid;
        juce::String name;
    };

    // What a finished take left on disk. The warning is empty when every
    // sample reached its file.
    struct TakeResult
    {
        juce::File folder;
        juce::String warning;
    };

    // The settings file is read at each start for "recordingDir"; with none,
    // takes go to "Oskra Recordings" in the documents folder.
    explicit AudioRecorder (juce::PropertiesFile* userSettings = nullptr);
    ~AudioRecorder();

    void setUserSettings (juce::PropertiesFile* userSettings);

    // The folder the take folders are made in for these settings.
    static juce::File recordingsFolderFor (const juce::PropertiesFile* userSettings);

    //==============================================================================
    // Message thread.

    // Makes a new take folder and its files and starts recording. False, with
    // the reason in `error`, when it cannot; then nothing it made is left behind.
    // An object listed twice (same uuid) gets one stem.
    bool start (bool oneFilePerObject, double sampleRate, const std::vector<StemSource>& objects, juce::String& error);

    // Ends the take: every file receives what is still queued, stems are padded
    // to the same length, files are closed. Returns the take folder, with a
    // warning when samples were lost. When the take had already ended because
    // the device stopped, returns that take's result; otherwise the last take
    // folder with no warning.
    TakeResult stop();

    // The audio device stopped (it may come back at another rate, which the
    // files' headers could not follow): ends a running take. Its result, with a
    // warning, is what the next stop returns.
    void deviceStopped();

    juce::File getTakeFolder() const;

    // Replaces the clock that names take folders (tests use a fixed time).
    void setClock (std::function<juce::Time()> newClock);

    //==============================================================================
    // Audio thread.

    bool isRecording() const noexcept { return liveTake.load (std::memory_order_acquire) != nullptr; }
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    // A one-channel buffer is written to both channels. numSamples is limited
    // to the buffer's length.
    void writeMix (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void writeStem (const juce::String& objectUuid, const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void writeStemSilence (const juce::String& objectUuid, int numSamples) noexcept;

    // Every stem that received nothing since the last call gets numSamples of
    // silence (a stem that got less is topped up to numSamples).
    void writeSilenceForOtherStems (int numSamples) noexcept;
    // Every stem whose uuid is not in `fedObjects` gets numSamples of silence.
    void writeSilenceForOtherStems (const juce::StringArray& fedObjects, int numSamples) noexcept;

    // For a feeder that is not bound to real time (the offline renderer), on
    // the thread that feeds: how many samples every file of the running take
    // can take now without dropping any. A feeder that waits until its next
    // block fits loses nothing however fast it runs. 0 while idle.
    int getRoomForSamples() noexcept;

    //==============================================================================
    // What the program records: every object of every Space, in Space order and
    // within a Space in the order of its objects, Paths included.
    static std::vector<StemSource> everyObjectOf (const Composition& composition);

private:
    struct Take;
    class AudioPin;

    bool buildStemFiles (Take&, const std::vector<StemSource>&, double sampleRate, juce::String& error);
    bool buildMixFile (Take&, double sampleRate, juce::String& error);
    std::unique_ptr<RecordingFileWriter> openFile (const juce::File& file, double sampleRate, int& failure);
    juce::File makeFreshTakeFolder (const juce::File& recordingsFolder) const;
    void discardFailedTake (std::unique_ptr<Take>);
    TakeResult endTake (const juce::String& reason);

    juce::PropertiesFile* settings = nullptr;
    std::function<juce::Time()> clock;

    juce::TimeSliceThread writerThread{ threadName };
    juce::WavAudioFormat wavFormat;

    std::atomic<int> mode{ mixMode };
    std::atomic<Take*> liveTake{ nullptr };
    // Calls of the audio thread currently inside a write; stop waits for 0.
    std::atomic<int> audioUsers{ 0 };

    mutable std::mutex controlMutex;
    juce::File takeFolder;
    TakeResult endedByDevice;
    bool hasEndedByDevice = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorder)
};
