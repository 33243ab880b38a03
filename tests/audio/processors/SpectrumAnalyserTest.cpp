/*
 * Drives the spectrum analyser from outside: samples enter through pushSample or pushSamples,
 * update turns the newest 512 of them into band levels, and getBands copies those levels out. The
 * analyser keeps its levels from one update to the next, so the decay passed to update decides how
 * fast an old level fades. Expected values come from tones placed on known bins, from repeated
 * decay, from a direct transform, and from a second analyser fed the same sound in another way.
 */
#include "audio/processors/SpectrumAnalyser.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr float engineDecay = 0.85f;
constexpr double analyserRate = 48000.0;

void pushChannel (SpectrumAnalyser& analyser, const juce::AudioBuffer<float>& signal)
{
    // Only channel 0 is read, so the signal needs at least one channel; a buffer without samples
    // pushes nothing.
    for (int i = 0; i < signal.getNumSamples(); ++i)
        analyser.pushSample (signal.getSample (0, i));
}

void pushSilence (SpectrumAnalyser& analyser, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        analyser.pushSample (0.0f);
}

std::array<float, SpectrumAnalyser::numBands> bandsOf (const SpectrumAnalyser& analyser)
{
    // getBands writes through a bare pointer and is given no length, so the array must hold
    // numBands floats.
    std::array<float, SpectrumAnalyser::numBands> bands{};
    analyser.getBands (bands.data());
    return bands;
}

// The centre frequency of FFT bin k at the test rate.
double binFrequency (int bin) { return bin * analyserRate / SpectrumAnalyser::fftSize; }
} // namespace

TEST (SpectrumAnalyser, NewAnalyserShowsNothing)
{
    SpectrumAnalyser analyser;
    for (const float band : bandsOf (analyser))
        EXPECT_EQ (band, 0.0f);
}

TEST (SpectrumAnalyser, ToneLightsItsOwnBandAndLeavesDistantBandsDark)
{
    struct Case
    {
        int bin;
        int band; // the band that shows that bin
    };
    // A band starts at bin 256^(band/64), cut to a whole number, so eight bands span one doubling:
    // band 40 starts at bin 32 and band 48 at bin 64. Low down several bands share a bin: bands
    // 13, 14 and 15 start at 3.08, 3.36 and 3.67, which all become bin 3.
    const Case cases[] = { { 3, 14 }, { 32, 40 }, { 64, 48 }, { 130, 56 }, { 240, 63 } };

    for (const auto& c : cases)
    {
        SpectrumAnalyser analyser;
        // A tone on a bin centre fits whole cycles into the window: bin 3 is 281.25 Hz, three
        // cycles in 512 samples. The Hann window then spreads it only to the two neighbouring
        // bins.
        pushChannel (analyser, TestSignals::sine (1, 2048, binFrequency (c.bin), analyserRate));
        analyser.update (engineDecay);
        const auto bands = bandsOf (analyser);

        // Exact equality works because levels are capped at 1.0 and the tone drives its band to
        // the cap.
        EXPECT_EQ (bands[(size_t) c.band], 1.0f) << "bin " << c.bin;
        for (int b = 0; b < SpectrumAnalyser::numBands; ++b)
        {
            // Eight bands are one octave. For bin 3 the spread reaches bins 2 and 4, which bands 8
            // to 18 show, all within eight of band 14.
            if (std::abs (b - c.band) > 8)
            {
                EXPECT_LT (bands[(size_t) b], 0.05f) << "bin " << c.bin << ", band " << b;
            }
        }
    }
}

TEST (SpectrumAnalyser, LevelsFallSmoothlyAfterTheSoundStops)
{
    SpectrumAnalyser analyser;
    pushChannel (analyser, TestSignals::noise (1, 512, 0.5f));
    analyser.update (engineDecay);
    const auto loud = bandsOf (analyser);

    auto previous = loud;
    for (int update = 1; update <= 10; ++update)
    {
        // A full window of silence leaves nothing of the noise to measure, so what the bands show
        // next comes from the decay alone.
        pushSilence (analyser, 512);
        analyser.update (engineDecay);
        const auto now = bandsOf (analyser);
        for (size_t b = 0; b < now.size(); ++b)
            EXPECT_NEAR (now[b], previous[b] * engineDecay, 1.0e-6) << "band " << b << " after " << update;
        previous = now;
    }
    // Checks the ten steps together, since small errors within each step's tolerance could add up:
    // 0.85^10 leaves about 0.197 of the first level.
    for (size_t b = 0; b < loud.size(); ++b)
        EXPECT_NEAR (previous[b], loud[b] * std::pow (engineDecay, 10.0f), 1.0e-6);
}

TEST (SpectrumAnalyser, LowestBandsShareTheFirstBin)
{
    SpectrumAnalyser analyser;
    for (int block = 0; block < 5; ++block)
    {
        pushChannel (analyser, TestSignals::noise (1, 300, 0.8f, block + 1));
        analyser.update (engineDecay);
        const auto bands = bandsOf (analyser);
        // Band 7 starts at 256^(7/64), about 1.83, which is cut to 1, so bands 0 to 7 all show bin
        // 1 and must match exactly.
        for (int b = 1; b < 8; ++b)
            EXPECT_EQ (bands[(size_t) b], bands[0]);
        // Holds after the first block too, although its 300 samples do not yet fill the window.
        EXPECT_GT (bands[0], 0.0f);
    }
}

TEST (SpectrumAnalyser, NonNumbersInTheSoundDoNotFreezeTheDisplay)
{
    SpectrumAnalyser analyser;
    pushChannel (analyser, TestSignals::sine (1, 512, binFrequency (64), analyserRate));
    analyser.pushSample (std::numeric_limits<float>::quiet_NaN());
    analyser.pushSample (std::numeric_limits<float>::infinity());
    analyser.update (engineDecay);

    // Sixty updates shrink even a full level of 1.0 to about 0.00006. A NaN kept in a level would
    // stay, as NaN times 0.85 is still NaN.
    for (int update = 0; update < 60; ++update)
    {
        pushSilence (analyser, 512);
        analyser.update (engineDecay);
    }
    for (const float band : bandsOf (analyser))
    {
        EXPECT_TRUE (std::isfinite (band));
        EXPECT_LT (band, 1.0e-3f);
    }
}

TEST (SpectrumAnalyser, UpdatingAllocatesNothing)
{
    OSKRA_SKIP_WITHOUT_ALLOCATION_COUNTER();
    SpectrumAnalyser analyser;
    // The analyser and the signal are built before the counter, which keeps their own allocations
    // out of the count.
    const auto signal = TestSignals::noise (1, 512);

    AllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        pushChannel (analyser, signal);
        analyser.update (engineDecay);
    }
    EXPECT_EQ (counter.getCount(), 0);
}

TEST (SpectrumAnalyser, BandsShowTheLoudestBinOfTheWindowedSpectrum)
{
    // Reference: a direct transform, in double, of the last 512 samples under
    // the same normalised Hann window; each band shows 0.15 x the largest bin
    // magnitude among its bins (decay 0 shows the level itself).
    const auto signal = [] (int numSamples)
    {
        // Quiet noise gives every band something to show, while the two tones make clear peaks at
        // different heights.
        auto s = TestSignals::noise (1, numSamples, 0.02f, 9);
        const auto a = TestSignals::sine (1, numSamples, 1234.5, analyserRate, 0.1f);
        const auto b = TestSignals::sine (1, numSamples, 15000.0, analyserRate, 0.05f);
        s.addFrom (0, 0, a, 0, 0, numSamples);
        s.addFrom (0, 0, b, 0, 0, numSamples);
        return s;
    }(1500);

    SpectrumAnalyser analyser;
    pushChannel (analyser, signal);
    analyser.update (0.0f);
    const auto bands = bandsOf (analyser);

    constexpr int n = SpectrumAnalyser::fftSize;
    juce::dsp::WindowingFunction<float> window ((size_t) n, juce::dsp::WindowingFunction<float>::hann, true, 0.0f);
    std::array<float, n> windowed{};
    // Copies samples 988 to 1499, the newest 512 of the 1500 pushed.
    std::copy (signal.getReadPointer (0) + signal.getNumSamples() - n, signal.getReadPointer (0) + signal.getNumSamples(),
               windowed.begin());
    window.multiplyWithWindowingTable (windowed.data(), (size_t) n);

    std::array<double, n / 2> magnitude{};
    // Bin 0 is left out because the lowest band starts at bin 1.
    for (int k = 1; k < n / 2; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += (double) windowed[(size_t) i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * k * i / n);
        magnitude[(size_t) k] = std::abs (sum);
    }

    const auto edge = [] (int band) { return (int) std::pow (256.0f, (float) band / (float) SpectrumAnalyser::numBands); };
    for (int b = 0; b < SpectrumAnalyser::numBands; ++b)
    {
        const int lo = juce::jlimit (1, n / 2 - 1, edge (b));
        // Keeps at least one bin in each band: band 0 has both edges at 1, so it becomes bin 1
        // alone. The top band covers bins 234 to 255.
        const int hi = juce::jmax (lo + 1, juce::jmin (edge (b + 1), n / 2));
        double loudest = 0.0;
        for (int k = lo; k < hi; ++k)
            loudest = std::max (loudest, magnitude[(size_t) k]);
        EXPECT_NEAR (bands[(size_t) b], std::min (1.0, 0.15 * loudest), 1.0e-5) << "band " << b;
    }
    // The tones stand well above the noise floor that every band shows.
    EXPECT_GT (*std::max_element (bands.begin(), bands.end()), 0.5f);
    EXPECT_GT (*std::min_element (bands.begin(), bands.end()), 0.0f);
}

TEST (SpectrumAnalyser, PushingARunEqualsPushingItsSamplesOneByOne)
{
    auto signal = TestSignals::noise (1, 4000, 0.7f, 3);
    // Lies in the last run, ten samples before the end, so the final window contains it.
    signal.setSample (0, 3990, std::numeric_limits<float>::quiet_NaN());
    SpectrumAnalyser oneByOne, inRuns;

    int start = 0;
    // The lengths add up to the 4000 samples of the signal and fall below, at and above the
    // 512-sample window; one run is longer than two windows and one is empty.
    for (const int run : { 1, 7, 300, 511, 512, 513, 1200, 0, 956 })
    {
        for (int i = 0; i < run; ++i)
            oneByOne.pushSample (signal.getSample (0, start + i));
        inRuns.pushSamples (signal.getReadPointer (0, start), run);
        start += run;

        oneByOne.update (engineDecay);
        inRuns.update (engineDecay);
        // A NaN never equals itself, so this also fails if both analysers let the bad sample
        // through to a band.
        EXPECT_EQ (bandsOf (oneByOne), bandsOf (inRuns)) << "after a run of " << run;
    }
}
