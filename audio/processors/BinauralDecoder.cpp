#include "audio/processors/BinauralDecoder.h"

#include "resources/HeadRelatedImpulseResponses.h"

#include <cmath>
#include <complex>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define OSKRA_BINAURAL_WIDE_VECTORS 1
#else
#define OSKRA_BINAURAL_WIDE_VECTORS 0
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

// The raw measured responses, mixed down from eight speakers, leave a source
// straight ahead far quieter at the ears than the same source centred in
// stereo (about 15 dB at 1 kHz). One fixed gain, the same at every device
// rate, brings it to unity at 1 kHz: switching to headphone output keeps the
// level of what stands in front, while the differences between directions and
// distances stay as the responses and the encoding make them.
double levelMatchingGain (const BinauralDecoder::DecodingMatrix& matrix)
{
    using namespace HeadRelatedImpulseResponses;
    constexpr double referenceFrequency = 1000.0;
    // Straight ahead, first order: W and X at full level, Y and Z silent.
    constexpr int w = 0, x = 3;
    std::complex<double> sum;

    for (int t = 0; t < numTaps; ++t)
    {
        double value = 0.0;
        for (int s = 0; s < BinauralDecoder::numSpeakers; ++s)
            value += ((double) matrix[(size_t) s][w] + (double) matrix[(size_t) s][x]) * tap (speakers[s].leftResponse, t);

        sum += std::polar (value, -juce::MathConstants<double>::twoPi * referenceFrequency * t / recordedSampleRate);
    }

    return 1.0 / std::abs (sum);
}

// Output samples worked out together: their sums run side by side in vector
// registers while the taps are walked once.
constexpr int blockWidth = 32;

// One filter bank: out[i] is the sum over inputs c, then taps t, of
// taps[c][t] x inputs[c][i - t], each product added in that order to a sum
// starting at 0. Every path below keeps exactly this order (and never fuses a
// multiply into an add), so all give the same bits for every sample.
struct FilterBank
{
    const float* inputs[BinauralDecoder::numAmbisonicChannels];
    const float* taps[BinauralDecoder::numAmbisonicChannels];
    int numInputs;
    int length;
};

void convolveOneByOne (const FilterBank& bank, float* out, int from, int to) noexcept
{
    for (int i = from; i < to; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < bank.numInputs; ++c)
        {
            const float* x = bank.inputs[c] + i;
            const float* h = bank.taps[c];
            for (int t = 0; t < bank.length; ++t)
                sum += x[-t] * h[t];
        }
        out[i] = sum;
    }
}

// Works out samples from `from` on, in whole vectors, and returns where it stopped.
int convolveFourWide (const FilterBank& bank, float* out, int from, int count) noexcept
{
    int i = from;
#if defined(__SSE2__)
    for (; i + blockWidth <= count; i += blockWidth)
    {
        __m128 sums[blockWidth / 4];
        for (auto& sum : sums)
            sum = _mm_setzero_ps();

        for (int c = 0; c < bank.numInputs; ++c)
        {
            const float* x = bank.inputs[c] + i;
            const float* h = bank.taps[c];
            for (int t = 0; t < bank.length; ++t)
            {
                const __m128 gain = _mm_set1_ps (h[t]);
                const float* p = x - t;
                for (int k = 0; k < blockWidth / 4; ++k)
                    sums[k] = _mm_add_ps (sums[k], _mm_mul_ps (_mm_loadu_ps (p + 4 * k), gain));
            }
        }

        for (int k = 0; k < blockWidth / 4; ++k)
            _mm_storeu_ps (out + i + 4 * k, sums[k]);
    }

    for (; i + 4 <= count; i += 4)
    {
        __m128 sum = _mm_setzero_ps();
        for (int c = 0; c < bank.numInputs; ++c)
        {
            const float* x = bank.inputs[c] + i;
            const float* h = bank.taps[c];
            for (int t = 0; t < bank.length; ++t)
                sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (x - t), _mm_set1_ps (h[t])));
        }
        _mm_storeu_ps (out + i, sum);
    }
#else
    juce::ignoreUnused (bank, out, count);
#endif
    return i;
}

#if OSKRA_BINAURAL_WIDE_VECTORS
// The same with eight lanes, for processors that have them (checked at
// preparation). Built without fused multiply-add, like the rest.
__attribute__ ((target ("avx"))) int convolveEightWide (const FilterBank& bank, float* out, int from, int count) noexcept
{
    int i = from;
    for (; i + blockWidth <= count; i += blockWidth)
    {
        __m256 sums[blockWidth / 8];
        for (auto& sum : sums)
            sum = _mm256_setzero_ps();

        for (int c = 0; c < bank.numInputs; ++c)
        {
            const float* x = bank.inputs[c] + i;
            const float* h = bank.taps[c];
            for (int t = 0; t < bank.length; ++t)
            {
                const __m256 gain = _mm256_broadcast_ss (h + t);
                const float* p = x - t;
                for (int k = 0; k < blockWidth / 8; ++k)
                    sums[k] = _mm256_add_ps (sums[k], _mm256_mul_ps (_mm256_loadu_ps (p + 8 * k), gain));
            }
        }

        for (int k = 0; k < blockWidth / 8; ++k)
            _mm256_storeu_ps (out + i + 8 * k, sums[k]);
    }

    for (; i + 8 <= count; i += 8)
    {
        __m256 sum = _mm256_setzero_ps();
        for (int c = 0; c < bank.numInputs; ++c)
        {
            const float* x = bank.inputs[c] + i;
            const float* h = bank.taps[c];
            for (int t = 0; t < bank.length; ++t)
                sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_loadu_ps (x - t), _mm256_broadcast_ss (h + t)));
        }
        _mm256_storeu_ps (out + i, sum);
    }
    _mm256_zeroupper();
    return i;
}

bool hasWideVectors() noexcept { return __builtin_cpu_supports ("avx") != 0; }
#else
bool hasWideVectors() noexcept { return false; }
#endif

void convolve (const FilterBank& bank, float* out, int count, bool wide) noexcept
{
    int done = 0;
#if OSKRA_BINAURAL_WIDE_VECTORS
    if (wide)
        done = convolveEightWide (bank, out, done, count);
#else
    juce::ignoreUnused (wide);
#endif
    done = convolveFourWide (bank, out, done, count);
    convolveOneByOne (bank, out, done, count);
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
        channelHistory.assign ((size_t) (filterLength - 1 + chunksPerHistory * chunkSize), 0.0f);
    historyWrite = filterLength - 1;
    useWideVectors = hasWideVectors();

    prepared = true;
    return true;
}

void BinauralDecoder::buildFilters (double sampleRate)
{
    std::vector<float> responses[HeadRelatedImpulseResponses::numResponses];
    for (int r = 0; r < HeadRelatedImpulseResponses::numResponses; ++r)
        responses[r] = responseAtRate (r, sampleRate);

    filterLength = (int) responses[0].size();
    const double gain = levelMatchingGain (matrix);

    // Speakers are summed in mirror pairs (left-hand speaker, then its
    // right-hand twin). As the twins' responses are each other's with the
    // ears swapped, this gives bit-identical W, Z and X filters for the two
    // ears and exactly negated Y filters.
    for (int c = 0; c < numAmbisonicChannels; ++c)
    {
        std::array<std::vector<float>, numEars> earFilters;

        for (int ear = 0; ear < numEars; ++ear)
        {
            auto& filter = earFilters[(size_t) ear];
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
                filter[(size_t) t] = (float) (sum * gain);
            }
        }

        for (int t = 0; t < filterLength; ++t)
            jassert (earFilters[1][(size_t) t] == (c == 1 ? -earFilters[0][(size_t) t] : earFilters[0][(size_t) t]));

        filters[(size_t) c] = std::move (earFilters[0]);
    }
}

void BinauralDecoder::release()
{
    clearHistory();
    prepared = false;
}

void BinauralDecoder::clearHistory() noexcept
{
    for (auto& channelHistory : history)
        std::fill (channelHistory.begin(), channelHistory.end(), 0.0f);
    historyWrite = juce::jmax (0, filterLength - 1);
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

    // When the chunk does not fit after the history any more, the newest kept
    // samples move back to the start.
    if (historyWrite + count > (int) history[0].size())
    {
        for (auto& channelHistory : history)
            std::memmove (channelHistory.data(), channelHistory.data() + historyWrite - kept, (size_t) kept * sizeof (float));
        historyWrite = kept;
    }

    for (int c = 0; c < numAmbisonicChannels; ++c)
    {
        float* newest = history[(size_t) c].data() + historyWrite;
        if (c < ambisonic.getNumChannels())
            juce::FloatVectorOperations::copy (newest, ambisonic.getReadPointer (c, start), count);
        else
            juce::FloatVectorOperations::clear (newest, count);
    }

    const auto newestOf = [this] (int c) { return history[(size_t) c].data() + historyWrite; };
    const auto tapsOf = [this] (int c) { return filters[(size_t) c].data(); };
    constexpr int w = 0, y = 1, z = 2, x = 3;

    const FilterBank sumBank{ { newestOf (w), newestOf (z), newestOf (x) },
                              { tapsOf (w), tapsOf (z), tapsOf (x) },
                              3,
                              filterLength };
    const FilterBank differenceBank{ { newestOf (y) }, { tapsOf (y) }, 1, filterLength };
    convolve (sumBank, sumSignal.data(), count, useWideVectors);
    convolve (differenceBank, differenceSignal.data(), count, useWideVectors);

    float* left = output.getWritePointer (0, start);
    float* right = output.getWritePointer (1, start);
    for (int i = 0; i < count; ++i)
    {
        left[i] += sumSignal[(size_t) i] + differenceSignal[(size_t) i];
        right[i] += sumSignal[(size_t) i] - differenceSignal[(size_t) i];
    }

    historyWrite += count;
}
