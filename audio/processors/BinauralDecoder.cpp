#include "audio/processors/BinauralDecoder.h"

#include "resources/HeadRelatedImpulseResponses.h"

#include <cmath>

namespace
{
struct VirtualSpeaker
{
    float x, y, z;
    int leftResponse, rightResponse;
};

// Unit vectors at elevation +-40 degrees, azimuth 45 and 135 degrees to either
// side: 0.5416752 = cos 40 x cos 45, 0.6427876 = sin 40.
constexpr float horizontal = 0.5416752f;
constexpr float vertical = 0.6427876f;

constexpr VirtualSpeaker speakers[BinauralDecoder::numSpeakers] = {
    { horizontal, horizontal, vertical, 0, 1 },     // front left, up
    { horizontal, -horizontal, vertical, 2, 3 },    // front right, up
    { -horizontal, horizontal, vertical, 4, 5 },    // back left, up
    { -horizontal, -horizontal, vertical, 6, 7 },   // back right, up
    { horizontal, horizontal, -vertical, 8, 9 },    // front left, down
    { horizontal, -horizontal, -vertical, 10, 11 }, // front right, down
    { -horizontal, horizontal, -vertical, 12, 13 }, // back left, down
    { -horizontal, -horizontal, -vertical, 14, 15 } // back right, down
};

// One measured response at the device rate. Linear interpolation stretches the
// response over more taps at a higher rate; the taps are scaled by the rate
// ratio so that the filter's gain, and so the output level, is the same at
// every device rate.
std::vector<float> responseAtRate (int response, double sampleRate)
{
    using namespace HeadRelatedImpulseResponses;
    std::vector<float> taps;

    if (std::abs (sampleRate - recordedSampleRate) <= 1.0)
    {
        taps.resize (numTaps);
        for (int t = 0; t < numTaps; ++t)
            taps[(size_t) t] = tap (response, t);
        return taps;
    }

    const double ratio = recordedSampleRate / sampleRate;
    const int length = (int) std::ceil ((double) numTaps / ratio);
    taps.resize ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const double position = i * ratio;
        const int j = (int) position;
        const double fraction = position - j;
        const double a = j < numTaps ? tap (response, j) : 0.0;
        const double b = j + 1 < numTaps ? tap (response, j + 1) : 0.0;
        taps[(size_t) i] = (float) ((a + (b - a) * fraction) * ratio);
    }
    return taps;
}
} // namespace

BinauralDecoder::BinauralDecoder() = default;

BinauralDecoder::DecodingMatrix BinauralDecoder::makeDecodingMatrix()
{
    const float k = (float) (std::sqrt (3.0) / 8.0);
    DecodingMatrix m{};
    for (int s = 0; s < numSpeakers; ++s)
        m[(size_t) s] = { 0.125f, k * speakers[s].y, k * speakers[s].z, k * speakers[s].x };
    return m;
}

bool BinauralDecoder::prepare (double sampleRate)
{
    if (!std::isfinite (sampleRate) || sampleRate <= 0.0)
    {
        release();
        return false;
    }

    matrix = makeDecodingMatrix();
    buildFilters (sampleRate);

    for (auto& channelHistory : history)
        channelHistory.assign ((size_t) (filterLength - 1 + chunkSize), 0.0f);
    for (auto& scratch : earScratch)
        scratch.assign ((size_t) chunkSize, 0.0f);

    prepared = true;
    return true;
}

void BinauralDecoder::buildFilters (double sampleRate)
{
    std::vector<float> responses[HeadRelatedImpulseResponses::numResponses];
    for (int r = 0; r < HeadRelatedImpulseResponses::numResponses; ++r)
        responses[r] = responseAtRate (r, sampleRate);

    filterLength = (int) responses[0].size();

    // Speakers are summed in mirror pairs (left-hand speaker, then its
    // right-hand twin), so a left-right symmetric input yields bit-identical
    // ears and a mirrored input swaps the ears exactly.
    for (int c = 0; c < numAmbisonicChannels; ++c)
    {
        for (int ear = 0; ear < numEars; ++ear)
        {
            auto& filter = filters[(size_t) c][(size_t) ear];
            filter.assign ((size_t) filterLength, 0.0f);

            for (int t = 0; t < filterLength; ++t)
            {
                double sum = 0.0;
                for (int s = 0; s < numSpeakers; s += 2)
                {
                    const auto& a = responses[ear == 0 ? speakers[s].leftResponse : speakers[s].rightResponse];
                    const auto& b = responses[ear == 0 ? speakers[s + 1].leftResponse : speakers[s + 1].rightResponse];
                    sum += (double) matrix[(size_t) s][(size_t) c] * a[(size_t) t]
                           + (double) matrix[(size_t) s + 1][(size_t) c] * b[(size_t) t];
                }
                filter[(size_t) t] = (float) sum;
            }
        }
    }
}

void BinauralDecoder::release()
{
    for (auto& channelHistory : history)
        std::fill (channelHistory.begin(), channelHistory.end(), 0.0f);
    prepared = false;
}

void BinauralDecoder::process (const juce::AudioBuffer<float>& ambisonic, juce::AudioBuffer<float>& output,
                               int numSamples) noexcept
{
    if (!prepared || output.getNumChannels() < numEars)
        return;

    numSamples = juce::jmin (numSamples, output.getNumSamples());
    if (ambisonic.getNumChannels() > 0)
        numSamples = juce::jmin (numSamples, ambisonic.getNumSamples());

    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (ambisonic, output, start, juce::jmin (chunkSize, numSamples - start));
}

void BinauralDecoder::processChunk (const juce::AudioBuffer<float>& ambisonic, juce::AudioBuffer<float>& output, int start,
                                    int count) noexcept
{
    const int kept = filterLength - 1;

    for (int c = 0; c < numAmbisonicChannels; ++c)
    {
        float* channelHistory = history[(size_t) c].data();
        if (c < ambisonic.getNumChannels())
            juce::FloatVectorOperations::copy (channelHistory + kept, ambisonic.getReadPointer (c, start), count);
        else
            juce::FloatVectorOperations::clear (channelHistory + kept, count);
    }

    for (int ear = 0; ear < numEars; ++ear)
    {
        float* sum = earScratch[(size_t) ear].data();
        juce::FloatVectorOperations::clear (sum, count);

        // Output sample i = sum over channels and taps t of filter[t] x input[i - t];
        // each tap adds one shifted copy of the input.
        for (int c = 0; c < numAmbisonicChannels; ++c)
        {
            const float* filter = filters[(size_t) c][(size_t) ear].data();
            const float* newest = history[(size_t) c].data() + kept;
            for (int t = 0; t < filterLength; ++t)
                juce::FloatVectorOperations::addWithMultiply (sum, newest - t, filter[t], count);
        }

        juce::FloatVectorOperations::add (output.getWritePointer (ear, start), sum, count);
    }

    // Keep the newest filterLength - 1 input samples for the next chunk.
    for (auto& channelHistory : history)
        std::memmove (channelHistory.data(), channelHistory.data() + count, (size_t) kept * sizeof (float));
}
