#include "audio/processors/BinauralDecoder.h"

#include "resources/HeadRelatedImpulseResponses.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    const float* newest[numAmbisonicChannels];
    const float* leftFilters[numAmbisonicChannels];
    const float* rightFilters[numAmbisonicChannels];
    for (int c = 0; c < numAmbisonicChannels; ++c)
    {
        newest[c] = history[(size_t) c].data() + kept;
        leftFilters[c] = filters[(size_t) c][0].data();
        rightFilters[c] = filters[(size_t) c][1].data();
    }

    float* left = output.getWritePointer (0, start);
    float* right = output.getWritePointer (1, start);

    // Each ear's sample i is the sum over channels c, then taps t, of
    // filter[c][t] x input[c][i - t]. Every output sample sums in that same
    // order, whichever path computes it, so the result does not depend on how
    // the input is split into blocks, and mirrored inputs give mirrored ears.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8)
    {
        __m128 left0 = _mm_setzero_ps(), left1 = _mm_setzero_ps();
        __m128 right0 = _mm_setzero_ps(), right1 = _mm_setzero_ps();
        for (int c = 0; c < numAmbisonicChannels; ++c)
        {
            const float* x = newest[c] + i;
            const float* hLeft = leftFilters[c];
            const float* hRight = rightFilters[c];
            for (int t = 0; t < filterLength; ++t)
            {
                const __m128 x0 = _mm_loadu_ps (x - t);
                const __m128 x1 = _mm_loadu_ps (x - t + 4);
                const __m128 gainLeft = _mm_set1_ps (hLeft[t]);
                const __m128 gainRight = _mm_set1_ps (hRight[t]);
                left0 = _mm_add_ps (left0, _mm_mul_ps (x0, gainLeft));
                left1 = _mm_add_ps (left1, _mm_mul_ps (x1, gainLeft));
                right0 = _mm_add_ps (right0, _mm_mul_ps (x0, gainRight));
                right1 = _mm_add_ps (right1, _mm_mul_ps (x1, gainRight));
            }
        }
        _mm_storeu_ps (left + i, _mm_add_ps (_mm_loadu_ps (left + i), left0));
        _mm_storeu_ps (left + i + 4, _mm_add_ps (_mm_loadu_ps (left + i + 4), left1));
        _mm_storeu_ps (right + i, _mm_add_ps (_mm_loadu_ps (right + i), right0));
        _mm_storeu_ps (right + i + 4, _mm_add_ps (_mm_loadu_ps (right + i + 4), right1));
    }
#endif
    for (; i < count; ++i)
    {
        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int c = 0; c < numAmbisonicChannels; ++c)
        {
            const float* x = newest[c] + i;
            for (int t = 0; t < filterLength; ++t)
            {
                sumLeft += x[-t] * leftFilters[c][t];
                sumRight += x[-t] * rightFilters[c][t];
            }
        }
        left[i] += sumLeft;
        right[i] += sumRight;
    }

    // Keep the newest filterLength - 1 input samples for the next chunk.
    for (auto& channelHistory : history)
        std::memmove (channelHistory.data(), channelHistory.data() + count, (size_t) kept * sizeof (float));
}
