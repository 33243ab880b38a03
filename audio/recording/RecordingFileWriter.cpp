/*
 * Moves recorded stereo samples from the audio thread to disk through a ring buffer, turning
 * blocks that don't fit into a debt of silence. Both producer calls advance timelineLength and
 * then go through pushGapAndBlock, which pays the debt before it places new samples. On the other
 * side useTimeSlice drains the buffer and refreshes the header when it has fallen behind. finish
 * takes over the draining once the client has left the thread, writes the remaining debt as zeros
 * and closes the file. A failed write sets writeFailed, which stays set and decides the result of
 * finish.
 */
#include "audio/recording/RecordingFileWriter.h"

#include "audio/recording/WavHeaderRepair.h"
#include "audio/recording/WrittenFileCheck.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int silencePieceSamples = 8192;
constexpr int drainPieceSamples = 16384;
constexpr int idleWaitMs = 5;
constexpr juce::uint32 headerIntervalMs = 1000;

// Works in place on FIFO memory, from the draining side, so the audio thread doesn't pay for the
// scan.
void replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace

RecordingFileWriter::RecordingFileWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter,
                                          juce::FileOutputStream& outputStream, const juce::File& fileBeingWritten,
                                          juce::TimeSliceThread& writerThread, int fifoSamples)
    : writer (std::move (formatWriter))
    , stream (outputStream)
    , file (fileBeingWritten)
    , thread (writerThread)
    , fifo (fifoSamples)
    , fifoBuffer (2, fifoSamples)
    , zeros (2, silencePieceSamples)
{
    fifoBuffer.clear();
    zeros.clear();

    // Both threads work on the raw samples only: the buffer's own bookkeeping
    // is not made for two threads.
    for (int channel = 0; channel < 2; ++channel)
        fifoChannels[channel] = fifoBuffer.getWritePointer (channel);

    lastHeaderUpdateMs = juce::Time::getMillisecondCounter();
    // Registered last, because the thread may call useTimeSlice at once and needs the buffers and
    // channel pointers ready.
    thread.addTimeSliceClient (this);
}

RecordingFileWriter::~RecordingFileWriter() { finish(); }

void RecordingFileWriter::write (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (left == nullptr)
    {
        writeSilence (numSamples);
        return;
    }

    if (right == nullptr)
        right = left;

    timelineLength += numSamples;

    // A refused block becomes debt of the same length, so timelineLength, already advanced, still
    // holds.
    if (!pushGapAndBlock (left, right, numSamples))
    {
        owedSilence += numSamples;
        droppedSamples.fetch_add (numSamples, std::memory_order_relaxed);
    }
}

void RecordingFileWriter::writeSilence (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    timelineLength += numSamples;
    owedSilence += numSamples;
    // With no block to place, this just tries to pay the debt; what doesn't fit stays in
    // owedSilence for a later call.
    pushGapAndBlock (nullptr, nullptr, 0);
}

bool RecordingFileWriter::pushGapAndBlock (const float* left, const float* right, int numSamples) noexcept
{
    // Silence owed for earlier dropped blocks goes first, as far as there is
    // room, so what follows lands at its right time.
    if (owedSilence > 0)
    {
        const auto gap = (int) juce::jmin ((juce::int64) fifo.getFreeSpace(), owedSilence);

        if (gap > 0)
        {
            // The scope publishes its samples when it is destroyed, so the silence is readable
            // before the block below reserves its own space.
            const auto scope = fifo.write (gap);

            for (auto* channel : fifoChannels)
            {
                std::fill_n (channel + scope.startIndex1, scope.blockSize1, 0.0f);
                std::fill_n (channel + scope.startIndex2, scope.blockSize2, 0.0f);
            }

            owedSilence -= gap;
        }
    }

    if (numSamples <= 0)
        return true;

    // A block may not overtake unpaid silence. With 700 owed and 500 free, 500 zeros go in, 200
    // stay owed, and a 512-sample block is refused, which leaves 712 owed.
    if (owedSilence > 0 || fifo.getFreeSpace() < numSamples)
        return false;

    const auto scope = fifo.write (numSamples);
    const float* sources[] = { left, right };

    for (int channel = 0; channel < 2; ++channel)
    {
        std::copy_n (sources[channel], scope.blockSize1, fifoChannels[channel] + scope.startIndex1);
        std::copy_n (sources[channel] + scope.blockSize1, scope.blockSize2, fifoChannels[channel] + scope.startIndex2);
    }

    return true;
}

int RecordingFileWriter::getFreeSpace() const noexcept
{
    // Silence still owed for dropped samples goes in first.
    return (int) juce::jmax ((juce::int64) 0, (juce::int64) fifo.getFreeSpace() - owedSilence);
}

int RecordingFileWriter::useTimeSlice()
{
    const auto moved = drain (drainPieceSamples);

    if (moved > 0)
        headerBehind = true;

    // Unsigned subtraction survives the counter's wrap: from 4294967000 to 704 still gives 1000.
    // The check also runs on idle slices, so the last samples get their header after input pauses.
    if (headerBehind && juce::Time::getMillisecondCounter() - lastHeaderUpdateMs >= headerIntervalMs)
        updateHeader();

    return moved > 0 ? 0 : idleWaitMs;
}

void RecordingFileWriter::updateHeader()
{
    headerBehind = false;
    lastHeaderUpdateMs = juce::Time::getMillisecondCounter();

    // The samples reach the file before the header that counts them.
    if (!writer->flush() || !WrittenFileCheck::everythingReachedDisk (stream, file))
        writeFailed = true;
}

int RecordingFileWriter::drain (int maxSamples)
{
    const auto numReady = juce::jmin (fifo.getNumReady(), maxSamples);

    if (numReady <= 0)
        return 0;

    // The scope holds this region until it ends, so the producer can't overwrite samples being
    // cleaned and written. A read that wraps comes in two pieces: 300 samples from index 900 of
    // 1000 are 900–999 and 0–199.
    const auto scope = fifo.read (numReady);
    const std::pair<int, int> pieces[] = { { scope.startIndex1, scope.blockSize1 }, { scope.startIndex2, scope.blockSize2 } };

    for (const auto& [start, size] : pieces)
    {
        if (size <= 0)
            continue;

        const float* piece[] = { fifoChannels[0] + start, fifoChannels[1] + start };

        for (auto* channel : fifoChannels)
            replaceNonFinite (channel + start, size);

        if (!writer->writeFromFloatArrays (piece, 2, size))
            writeFailed = true;
    }

    return numReady;
}

bool RecordingFileWriter::writeZeros (juce::int64 numSamples)
{
    while (numSamples > 0)
    {
        const auto piece = (int) juce::jmin ((juce::int64) silencePieceSamples, numSamples);

        if (!writer->writeFromAudioSampleBuffer (zeros, 0, piece))
            return false;

        numSamples -= piece;
    }

    return true;
}

bool RecordingFileWriter::finish (juce::int64 extraSilence)
{
    // The destructor calls finish again; by then the writer is gone, so the stored result is
    // returned and extraSilence is ignored.
    if (finished)
        return !writeFailed;

    finished = true;
    // Waits for a running useTimeSlice to end, after which this thread alone drains the FIFO and
    // uses the writer.
    thread.removeTimeSliceClient (this);

    while (drain (drainPieceSamples) > 0)
    {
    }

    if (!writeZeros (owedSilence + juce::jmax ((juce::int64) 0, extraSilence)))
        writeFailed = true;

    // Owed silence was counted when its block arrived, so just the extra part is added here.
    timelineLength += juce::jmax ((juce::int64) 0, extraSilence);
    owedSilence = 0;

    // Destroys the writer and with it the stream, so neither may be used after this.
    if (!WrittenFileCheck::close (writer, stream, file))
        writeFailed = true;

    // A take cut short keeps what reached the disk, with a header that says so.
    if (writeFailed)
        WavHeaderRepair::fitToFile (file);

    return !writeFailed;
}
