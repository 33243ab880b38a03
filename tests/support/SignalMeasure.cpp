/*
 * Measures level, position, tone content and filter residue of rendered buffers. Functions that
 * take a start and length first clip the length to the buffer through resolveLength. The two
 * artefact measures build on the rest: they high-pass the whole channel, measure the residue
 * inside the range, and express it in decibels against the peak or RMS of the unfiltered channel
 * there. Nothing is kept between calls and the buffers are only read.
 */
#include "support/SignalMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>

namespace SignalMeasure
{
namespace
{
// Turns a requested length into the number of samples that exist from start on. With 1000 samples
// and start 900, a length of 200 or -1 gives 100; start 1200 gives 0. Only the length is adjusted,
// so start has to be non-negative.
int resolveLength (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    const int available = juce::jmax (0, buffer.getNumSamples() - start);
    return length < 0 ? available : juce::jmin (length, available);
}
} // namespace

double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const int count = resolveLength (buffer, start, length);
    if (count <= 0)
        return 0.0;

    const float* samples = buffer.getReadPointer (channel, start);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / count);
}

double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const int count = resolveLength (buffer, start, length);
    const float* samples = buffer.getReadPointer (channel, start);
    double largest = 0.0;
    // A NaN sample compares false and is passed over, so a normal peak does not show that the
    // signal is finite; allFinite tells that.
    for (int i = 0; i < count; ++i)
        largest = std::max (largest, (double) std::abs (samples[i]));
    return largest;
}

int peakPosition (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const int count = resolveLength (buffer, start, length);
    if (count <= 0 || start < 0)
        return -1;

    const float* samples = buffer.getReadPointer (channel, start);
    int position = -1;
    // Starting below any absolute value lets a silent range report its first sample instead of -1.
    // The strict comparison keeps the earliest of equal peaks, and the result counts from the
    // start of the buffer, not of the range.
    float largest = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (std::abs (samples[i]) > largest)
        {
            largest = std::abs (samples[i]);
            position = start + i;
        }
    }
    return position;
}

double peakOfAllChannels (const juce::AudioBuffer<float>& buffer)
{
    double largest = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        largest = std::max (largest, peak (buffer, channel));
    return largest;
}

double toneLevel (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                  int start, int length)
{
    const int count = resolveLength (buffer, start, length);
    if (count <= 0)
        return 0.0;

    const float* samples = buffer.getReadPointer (channel, start);
    // Goertzel's recurrence acts as a resonator tuned to omega, the phase step per sample. Its
    // last two values are enough to compute the power at that frequency, without a full transform.
    const double omega = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (omega);
    double previous = 0.0, beforePrevious = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }

    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A sine of amplitude A over N samples yields a magnitude of about A * N / 2, so 2 / N
    // restores A: 0.5 over 48000 samples gives 12000, then 0.5. This is exact only when the range
    // holds whole cycles, and a constant signal measured at 0 Hz reads double. The max keeps a
    // tiny negative rounding error from turning into NaN.
    return 2.0 * std::sqrt (std::max (0.0, power)) / count;
}

std::vector<int> onsets (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int minimumGap)
{
    std::vector<int> result;
    const float* samples = buffer.getReadPointer (channel);
    // Beginning with a full gap lets a loud first sample count as an onset.
    int quietRun = minimumGap;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (std::abs (samples[i]) > threshold)
        {
            // With a gap of 10 and loud samples at 100, 101 and 600, sample 101 follows a quiet
            // run of 0 and is skipped, giving 100 and 600. For a tone, the gap must be longer than
            // the quiet stretch around each zero crossing, or every half cycle becomes an onset.
            if (quietRun >= minimumGap)
                result.push_back (i);
            quietRun = 0;
        }
        else
        {
            ++quietRun;
        }
    }
    return result;
}

int firstAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold, int start)
{
    const float* samples = buffer.getReadPointer (channel);
    for (int i = juce::jmax (0, start); i < buffer.getNumSamples(); ++i)
        if (std::abs (samples[i]) > threshold)
            return i;
    return -1;
}

int lastAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    const float* samples = buffer.getReadPointer (channel);
    // The decrement inside the condition starts the scan at the last sample and skips the loop for
    // an empty buffer.
    for (int i = buffer.getNumSamples(); --i >= 0;)
        if (std::abs (samples[i]) > threshold)
            return i;
    return -1;
}

double channelDifference (const juce::AudioBuffer<float>& buffer, int channelA, int channelB)
{
    const float* a = buffer.getReadPointer (channelA);
    const float* b = buffer.getReadPointer (channelB);
    double largest = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        largest = std::max (largest, (double) std::abs (a[i] - b[i]));
    return largest;
}

double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return std::numeric_limits<double>::infinity();

    // Extra samples in the longer buffer are ignored, so a result of 0 does not prove equal
    // lengths.
    const int count = juce::jmin (a.getNumSamples(), b.getNumSamples());
    double largest = 0.0;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
    {
        const float* x = a.getReadPointer (channel);
        const float* y = b.getReadPointer (channel);
        for (int i = 0; i < count; ++i)
            largest = std::max (largest, (double) std::abs (x[i] - y[i]));
    }
    return largest;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}

// Zero has no logarithm and maps to minus infinity, which still compares correctly against a limit
// in decibels. A gain of 0.01 gives -40.
double toDecibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity(); }

std::vector<double> highPassed (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate)
{
    constexpr int order = 8;
    auto sections = juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (cutoff, sampleRate, order);
    std::vector<double> result ((size_t) buffer.getNumSamples());
    const float* samples = buffer.getReadPointer (channel);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = samples[i];

    // The eighth-order filter comes as second-order sections run in series, each taking the
    // previous one's output. Every section starts from a cleared state and passes over the whole
    // channel before the next begins.
    for (auto* coefficients : sections)
    {
        juce::dsp::IIR::Filter<double> section (coefficients);
        for (auto& sample : result)
            sample = section.processSample (sample);
    }

    return result;
}

double artefactLevel (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate, int start,
                      int length)
{
    const int count = resolveLength (buffer, start, length);
    if (count <= 0)
        return -std::numeric_limits<double>::infinity();

    const auto residue = highPassed (buffer, channel, cutoff, sampleRate);
    double largest = 0.0;
    // The residue covers the whole channel, so it is indexed with buffer positions, not positions
    // within the range.
    for (int i = start; i < start + count; ++i)
        largest = std::max (largest, std::abs (residue[(size_t) i]));

    // A residue peak of 0.005 under a channel peak of 0.5 gives 0.01, or -40 dB. The floor of
    // 1.0e-12 prevents division by zero on a silent range.
    return toDecibels (largest / std::max (peak (buffer, channel, start, count), 1.0e-12));
}

double blockBoundaryLevel (const juce::AudioBuffer<float>& buffer, int channel, double cutoff, double sampleRate, int blockSize,
                           int width, int start, int length)
{
    const int count = resolveLength (buffer, start, length);
    if (count <= 0 || blockSize < width || width <= 0)
        return -std::numeric_limits<double>::infinity();

    const auto residue = highPassed (buffer, channel, cutoff, sampleRate);
    double energy = 0.0;
    int samples = 0;
    for (int i = start; i < start + count; ++i)
    {
        // Blocks are counted from sample 0 whatever the start. With start 4800, blockSize 512 and
        // width 16, sample 4800 is 192 into its block, so the first samples counted are 5120 to
        // 5135.
        if (i % blockSize < width)
        {
            energy += residue[(size_t) i] * residue[(size_t) i];
            ++samples;
        }
    }

    // A short range can fall entirely between two boundaries and leave nothing to average.
    if (samples == 0)
        return -std::numeric_limits<double>::infinity();

    // The energy is divided by the counted samples alone, so the level does not depend on how many
    // boundaries the range contains.
    return toDecibels (std::sqrt (energy / samples) / std::max (rms (buffer, channel, start, count), 1.0e-12));
}
} // namespace SignalMeasure
