/*
 * Makes test signals in memory and moves them to and from audio files. The generators return
 * buffers by value and give every channel the same samples, except noise, whose channels differ.
 * Both writers replace an existing file and report failure as false, while the reader answers with
 * an empty buffer.
 */
#include "support/TestSignals.h"

#include <cmath>

namespace TestSignals
{
juce::AudioBuffer<float> dc (int numChannels, int numSamples, float value)
{
    // A new buffer's samples are uninitialised, so each generator must set them all.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, numSamples);
    return buffer;
}

juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Only one sample per channel is set below, so the rest must be zeroed first. The position
    // must lie within 0 to numSamples - 1.
    buffer.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.setSample (channel, position, value);
    return buffer;
}

juce::AudioBuffer<float> ramp (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, (float) i / (float) numSamples);
    return buffer;
}

juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The phase advance per sample in radians: 12000 Hz at 48000 Hz gives a quarter turn, so the
    // samples run 0, 1, 0, -1 times the amplitude.
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (float) std::sin (step * i));
    return buffer;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // One generator runs on through all channels, so they differ from each other, yet the same
    // seed and sizes repeat the same buffer.
    juce::Random random (seed);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    // A FileOutputStream opens an existing file at its end, so an old file would otherwise stay in
    // front of the new data.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));
    // Without a writer the stream still belongs to the unique_ptr, which closes it on return.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool writeSilentFlac (const juce::File& file, int numChannels, double seconds, double sampleRate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
        return false;

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    // One block of silence is reused for the whole file, so memory use doesn't grow with the
    // length.
    juce::AudioBuffer<float> silence (numChannels, 65536);
    silence.clear();

    // The last block is cut to what is left: 2 seconds at 48000 Hz are 96000 samples, written as
    // 65536 and then 30464. A length of zero writes no samples.
    for (auto left = (juce::int64) (seconds * sampleRate); left > 0; left -= silence.getNumSamples())
        if (!writer->writeFromAudioSampleBuffer (silence, 0, (int) juce::jmin (left, (juce::int64) silence.getNumSamples())))
            return false;

    return true;
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // On failure the caller's sampleRate keeps its old value.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return buffer;
}

juce::File recordedSpeechFile() { return juce::File ("/usr/share/sounds/alsa/Front_Center.wav"); }
} // namespace TestSignals
