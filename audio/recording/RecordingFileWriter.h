#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// One stereo file being recorded. The audio thread pushes samples into a
// lock-free FIFO; a time-slice thread moves them into the file. When the FIFO
// is full the samples are dropped, counted, and replaced by silence as soon as
// room returns, so the file keeps its length and stays in time with the
// others. Non-finite samples are written as 0.
//
// About once a second the time-slice thread rewrites the header with the sizes
// written so far and flushes the file to disk, so a take cut short by a crash
// or a power cut still reads up to its last second.
//
// Threads: one producer (the audio thread) calls write and writeSilence; the
// time-slice thread drains; the owner calls finish once the producer can no
// longer reach this writer.
class RecordingFileWriter : private juce::TimeSliceClient
{
public:
    // Takes the format writer (which owns its stream). `stream` is that same
    // stream, kept to check its status when the file is closed.
    RecordingFileWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter, juce::FileOutputStream& stream,
                         const juce::File& file, juce::TimeSliceThread& thread, int fifoSamples);
    ~RecordingFileWriter() override;

    // Audio thread. Copies the block into the FIFO or drops it whole; never waits.
    void write (const float* left, const float* right, int numSamples) noexcept;
    void writeSilence (int numSamples) noexcept;

    // Owner's thread, after the producer has stopped: leaves the time-slice
    // thread, writes what the FIFO still holds plus `extraSilence` samples of
    // silence, and closes the file. Returns false when the file could not be
    // written completely. Safe to call twice.
    bool finish (juce::int64 extraSilence = 0);

    // Producer's thread: how many samples a write can hand over now without
    // any being dropped.
    int getFreeSpace() const noexcept;

    // Samples the file will hold: those accepted plus the silence that stands in
    // for dropped ones. Read by the owner once the producer has stopped.
    juce::int64 getTimelineLength() const noexcept { return timelineLength; }
    juce::int64 getDroppedSamples() const noexcept { return droppedSamples.load (std::memory_order_relaxed); }
    const juce::File& getFile() const noexcept { return file; }

private:
    int useTimeSlice() override;
    // Moves up to `maxSamples` from the FIFO into the file; returns how many.
    int drain (int maxSamples);
    // Rewrites the header for what the file holds now and flushes it to disk.
    void updateHeader();
    bool writeZeros (juce::int64 numSamples);
    bool pushGapAndBlock (const float* left, const float* right, int numSamples) noexcept;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream& stream;
    juce::File file;
    juce::TimeSliceThread& thread;

    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> fifoBuffer;
    float* fifoChannels[2] = {};
    juce::AudioBuffer<float> zeros;

    // Producer-only until finish.
    juce::int64 timelineLength = 0;
    juce::int64 owedSilence = 0;

    std::atomic<juce::int64> droppedSamples{ 0 };
    std::atomic<bool> writeFailed{ false };
    bool finished = false;

    // Time-slice thread only (and the owner's, in finish).
    bool headerBehind = false;
    juce::uint32 lastHeaderUpdateMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingFileWriter)
};
