#include "audio/processors/SpectrumAnalyser.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Scales a bin magnitude to a display level: a strong tone saturates its band.
constexpr float levelScale = 0.15f;

// The first bin shown by band b (and the first bin of band b + 1 as next):
// 256 ^ (b / 64), computed in float as the display has always done.
int bandEdge (int band) { return (int) std::pow (256.0f, (float) band / (float) SpectrumAnalyser::numBands); }
} // namespace

// Everything about the transform and the bands that never changes, worked
// out once for all analysers.
struct SpectrumAnalyser::Tables
{
    static constexpr int numStageTwiddles = halfSize - 1;

    Tables()
    {
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                                  juce::dsp::WindowingFunction<float>::hann, true, 0.0f);

        for (int n = 0; n < halfSize; ++n)
        {
            int reversed = 0;
            for (int bit = 0; bit < fftOrder - 1; ++bit)
                reversed |= ((n >> bit) & 1) << (fftOrder - 2 - bit);
            bitReversed[(size_t) n] = reversed;
        }

        // The butterflies of the stage whose pairs are `half` apart use
        // e^(-i pi j / half) for j < half, stored from index half - 1 on.
        for (int half = 1; half < halfSize; half *= 2)
        {
            for (int j = 0; j < half; ++j)
            {
                const double angle = -juce::MathConstants<double>::pi * j / half;
                stageReal[(size_t) (half - 1 + j)] = (float) std::cos (angle);
                stageImaginary[(size_t) (half - 1 + j)] = (float) std::sin (angle);
            }
        }

        for (int k = 0; k < halfSize; ++k)
        {
            const double angle = -2.0 * juce::MathConstants<double>::pi * k / fftSize;
            splitReal[(size_t) k] = (float) std::cos (angle);
            splitImaginary[(size_t) k] = (float) std::sin (angle);
        }

        constexpr int lastBin = fftSize / 2;
        for (int b = 0; b < numBands; ++b)
        {
            const int lo = juce::jlimit (1, lastBin - 1, bandEdge (b));
            const int next = bandEdge (b + 1);
            firstBin[(size_t) b] = lo;
            endBin[(size_t) b] = next < lo + 1 ? lo + 1 : juce::jmin (next, lastBin);
        }
    }

    // The Hann window (normalised), the same for every analyser.
    std::array<float, fftSize> window{};
    std::array<int, halfSize> bitReversed{};
    std::array<float, numStageTwiddles> stageReal{}, stageImaginary{};
    std::array<float, halfSize> splitReal{}, splitImaginary{};
    // Band b shows the loudest of the bins [firstBin, endBin).
    std::array<int, numBands> firstBin{}, endBin{};
};

const SpectrumAnalyser::Tables& SpectrumAnalyser::sharedTables()
{
    static const Tables shared;
    return shared;
}

SpectrumAnalyser::Scratch& SpectrumAnalyser::scratch() noexcept
{
    // Allocated with the thread, so taking it never allocates.
    static thread_local Scratch shared;
    return shared;
}

SpectrumAnalyser::SpectrumAnalyser()
    : tables (sharedTables())
{
    for (auto& band : bands)
        band.store (0.0f);
}

void SpectrumAnalyser::pushSample (float value) noexcept
{
    sampleRing[(size_t) writeIndex] = std::isfinite (value) ? value : 0.0f;
    writeIndex = (writeIndex + 1) % fftSize;
}

void SpectrumAnalyser::pushSamples (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Older samples would be overwritten within this call.
    if (numSamples > fftSize)
    {
        writeIndex = (writeIndex + numSamples - fftSize) % fftSize;
        samples += numSamples - fftSize;
        numSamples = fftSize;
    }

    while (numSamples > 0)
    {
        const int run = juce::jmin (numSamples, fftSize - writeIndex);
        float* destination = sampleRing.data() + writeIndex;
        for (int i = 0; i < run; ++i)
            destination[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;

        samples += run;
        numSamples -= run;
        writeIndex = (writeIndex + run) % fftSize;
    }
}

void SpectrumAnalyser::transform (Scratch& work) const noexcept
{
    // The even samples are the real and the odd ones the imaginary values
    // of the complex input, placed in bit-reversed order.
    for (int n = 0; n < halfSize; ++n)
    {
        const auto to = (size_t) tables.bitReversed[(size_t) n];
        work.real[to] = work.windowed[(size_t) (2 * n)];
        work.imaginary[to] = work.windowed[(size_t) (2 * n + 1)];
    }

    float* re = work.real.data();
    float* im = work.imaginary.data();
    int firstGeneralStage = 1;

#if defined(__SSE2__)
    // The first two stages, whose butterflies are too close together for the
    // general loop's vectors, eight butterflies at a time: the same
    // operations, with the pairs gathered into and spread out of the lanes.
    const auto butterflies = [] (__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128 cr, __m128 ci)
    {
        const __m128 tr = _mm_sub_ps (_mm_mul_ps (br, cr), _mm_mul_ps (bi, ci));
        const __m128 ti = _mm_add_ps (_mm_mul_ps (br, ci), _mm_mul_ps (bi, cr));
        br = _mm_sub_ps (ar, tr);
        bi = _mm_sub_ps (ai, ti);
        ar = _mm_add_ps (ar, tr);
        ai = _mm_add_ps (ai, ti);
    };

    {
        // Pairs one apart: (0, 1), (2, 3), ...
        const __m128 cr = _mm_set1_ps (tables.stageReal[0]), ci = _mm_set1_ps (tables.stageImaginary[0]);
        for (int n = 0; n < halfSize; n += 8)
        {
            const __m128 r0 = _mm_load_ps (re + n), r1 = _mm_load_ps (re + n + 4);
            const __m128 i0 = _mm_load_ps (im + n), i1 = _mm_load_ps (im + n + 4);
            __m128 ar = _mm_shuffle_ps (r0, r1, _MM_SHUFFLE (2, 0, 2, 0)), br = _mm_shuffle_ps (r0, r1, _MM_SHUFFLE (3, 1, 3, 1));
            __m128 ai = _mm_shuffle_ps (i0, i1, _MM_SHUFFLE (2, 0, 2, 0)), bi = _mm_shuffle_ps (i0, i1, _MM_SHUFFLE (3, 1, 3, 1));
            butterflies (ar, ai, br, bi, cr, ci);
            _mm_store_ps (re + n, _mm_unpacklo_ps (ar, br));
            _mm_store_ps (re + n + 4, _mm_unpackhi_ps (ar, br));
            _mm_store_ps (im + n, _mm_unpacklo_ps (ai, bi));
            _mm_store_ps (im + n + 4, _mm_unpackhi_ps (ai, bi));
        }
    }

    {
        // Pairs two apart: (0, 2), (1, 3), (4, 6), (5, 7), ...
        const __m128 cr = _mm_setr_ps (tables.stageReal[1], tables.stageReal[2], tables.stageReal[1], tables.stageReal[2]);
        const __m128 ci =
            _mm_setr_ps (tables.stageImaginary[1], tables.stageImaginary[2], tables.stageImaginary[1], tables.stageImaginary[2]);
        for (int n = 0; n < halfSize; n += 8)
        {
            const __m128 r0 = _mm_load_ps (re + n), r1 = _mm_load_ps (re + n + 4);
            const __m128 i0 = _mm_load_ps (im + n), i1 = _mm_load_ps (im + n + 4);
            __m128 ar = _mm_movelh_ps (r0, r1), br = _mm_movehl_ps (r1, r0);
            __m128 ai = _mm_movelh_ps (i0, i1), bi = _mm_movehl_ps (i1, i0);
            butterflies (ar, ai, br, bi, cr, ci);
            _mm_store_ps (re + n, _mm_movelh_ps (ar, br));
            _mm_store_ps (re + n + 4, _mm_movehl_ps (br, ar));
            _mm_store_ps (im + n, _mm_movelh_ps (ai, bi));
            _mm_store_ps (im + n + 4, _mm_movehl_ps (bi, ai));
        }
    }

    firstGeneralStage = 4;
#endif

    for (int half = firstGeneralStage; half < halfSize; half *= 2)
    {
        const float* wr = tables.stageReal.data() + half - 1;
        const float* wi = tables.stageImaginary.data() + half - 1;

        for (int start = 0; start < halfSize; start += 2 * half)
        {
            float* ar = re + start;
            float* ai = im + start;
            float* br = ar + half;
            float* bi = ai + half;
            int j = 0;

#if defined(__SSE2__)
            for (; j + 4 <= half; j += 4)
            {
                const __m128 xr = _mm_load_ps (br + j), xi = _mm_load_ps (bi + j);
                const __m128 cr = _mm_loadu_ps (wr + j), ci = _mm_loadu_ps (wi + j);
                const __m128 tr = _mm_sub_ps (_mm_mul_ps (xr, cr), _mm_mul_ps (xi, ci));
                const __m128 ti = _mm_add_ps (_mm_mul_ps (xr, ci), _mm_mul_ps (xi, cr));
                const __m128 yr = _mm_load_ps (ar + j), yi = _mm_load_ps (ai + j);
                _mm_store_ps (br + j, _mm_sub_ps (yr, tr));
                _mm_store_ps (bi + j, _mm_sub_ps (yi, ti));
                _mm_store_ps (ar + j, _mm_add_ps (yr, tr));
                _mm_store_ps (ai + j, _mm_add_ps (yi, ti));
            }
#endif
            for (; j < half; ++j)
            {
                const float tr = br[j] * wr[j] - bi[j] * wi[j];
                const float ti = br[j] * wi[j] + bi[j] * wr[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }

    // Bin k of the real signal from bins k and 256 - k of the complex one:
    // E = (Z[k] + conj Z[256 - k]) / 2 is the even samples' spectrum,
    // O = (Z[k] - conj Z[256 - k]) / 2i the odd ones', and X = E + e^(-2 pi i k / 512) O.
    // Only the power of bins 1 to 255 is shown.
    int k = 1;
#if defined(__SSE2__)
    // Four bins at a time; bins 256 - k come in backwards and are turned round.
    {
        const __m128 half = _mm_set1_ps (0.5f), minusHalf = _mm_set1_ps (-0.5f);
        const __m128 signBit = _mm_set1_ps (-0.0f);
        for (; k + 4 <= halfSize; k += 4)
        {
            const __m128 zr = _mm_loadu_ps (re + k), zi = _mm_loadu_ps (im + k);
            const __m128 mirroredReal = _mm_loadu_ps (re + halfSize - k - 3);
            const __m128 mirroredImaginary = _mm_loadu_ps (im + halfSize - k - 3);
            const __m128 cr = _mm_shuffle_ps (mirroredReal, mirroredReal, _MM_SHUFFLE (0, 1, 2, 3));
            const __m128 ci =
                _mm_xor_ps (_mm_shuffle_ps (mirroredImaginary, mirroredImaginary, _MM_SHUFFLE (0, 1, 2, 3)), signBit);
            const __m128 er = _mm_mul_ps (half, _mm_add_ps (zr, cr)), ei = _mm_mul_ps (half, _mm_add_ps (zi, ci));
            const __m128 oddReal = _mm_mul_ps (half, _mm_sub_ps (zi, ci));
            const __m128 oddImaginary = _mm_mul_ps (minusHalf, _mm_sub_ps (zr, cr));
            const __m128 wr = _mm_loadu_ps (tables.splitReal.data() + k), wi = _mm_loadu_ps (tables.splitImaginary.data() + k);
            const __m128 xr = _mm_add_ps (er, _mm_sub_ps (_mm_mul_ps (wr, oddReal), _mm_mul_ps (wi, oddImaginary)));
            const __m128 xi = _mm_add_ps (ei, _mm_add_ps (_mm_mul_ps (wr, oddImaginary), _mm_mul_ps (wi, oddReal)));
            _mm_storeu_ps (work.power.data() + k, _mm_add_ps (_mm_mul_ps (xr, xr), _mm_mul_ps (xi, xi)));
        }
    }
#endif
    for (; k < halfSize; ++k)
    {
        const float zr = re[k], zi = im[k];
        const float cr = re[halfSize - k], ci = -im[halfSize - k];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float oddReal = 0.5f * (zi - ci), oddImaginary = -0.5f * (zr - cr);
        const float wr = tables.splitReal[(size_t) k], wi = tables.splitImaginary[(size_t) k];
        const float xr = er + (wr * oddReal - wi * oddImaginary);
        const float xi = ei + (wr * oddImaginary + wi * oddReal);
        work.power[(size_t) k] = xr * xr + xi * xi;
    }
}

void SpectrumAnalyser::update (float decay) noexcept
{
    decay = std::isfinite (decay) ? juce::jlimit (0.0f, 1.0f, decay) : 0.0f;
    Scratch& work = scratch();

    // 1. Oldest sample first, windowed.
    const int newerRun = fftSize - writeIndex;
    std::copy (sampleRing.begin() + writeIndex, sampleRing.end(), work.windowed.begin());
    std::copy (sampleRing.begin(), sampleRing.begin() + writeIndex, work.windowed.begin() + newerRun);
    juce::FloatVectorOperations::multiply (work.windowed.data(), tables.window.data(), fftSize);

    // 2. The power of each bin.
    transform (work);

    // 3. The loudest bin of each band, rising at once and decaying slowly.
    for (int b = 0; b < numBands; ++b)
    {
        float loudest = 0.0f;
        for (int bin = tables.firstBin[(size_t) b]; bin < tables.endBin[(size_t) b]; ++bin)
            loudest = juce::jmax (loudest, work.power[(size_t) bin]);

        const float level = juce::jlimit (0.0f, 1.0f, std::sqrt (loudest) * levelScale);
        auto& held = heldLevels[(size_t) b];
        held = level > held ? level : (1.0f - decay) * level + decay * held;
        bands[(size_t) b].store (held, std::memory_order_relaxed);
    }
}

bool SpectrumAnalyser::isWanted (int numSamples, int holdSamples) noexcept
{
    // A plain look first: the flag's line is written only when it was set.
    if (asked.load (std::memory_order_relaxed) && asked.exchange (false, std::memory_order_relaxed))
        samplesWanted = holdSamples;

    if (samplesWanted <= 0)
    {
        if (!forgotten)
            forget();

        return false;
    }

    samplesWanted -= numSamples;
    forgotten = false;
    return true;
}

void SpectrumAnalyser::forget() noexcept
{
    sampleRing.fill (0.0f);
    writeIndex = 0;
    heldLevels.fill (0.0f);

    for (auto& band : bands)
        band.store (0.0f, std::memory_order_relaxed);

    forgotten = true;
}

void SpectrumAnalyser::getBands (float* destination) const noexcept
{
    for (int b = 0; b < numBands; ++b)
        destination[b] = bands[(size_t) b].load (std::memory_order_relaxed);
}

float SpectrumAnalyser::getBand (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numBands) ? bands[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}
