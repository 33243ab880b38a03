#include "audio/processors/SpatialFourLanes.h"

#include <juce_core/juce_core.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

template <bool panning>
void SpatialFourLanes::process (SpatialRun* runs, const SpatialRun::Gains* const* gains, int start, int count) noexcept
{
#if defined(__SSE2__)
    // Lanes: the left and right filters of runs 0 and 1 in one register,
    // those of runs 2 and 3 in the other. Samples go in and out four at a
    // time, turned from four channels' runs of samples into four instants of
    // every lane and back.
    // moving: all bits set in the lanes whose g ramps in this step; any: whether one does.
    struct Lanes
    {
        __m128 g, h, gPlusR2, state1, state2, dg, moving;
        bool any;
    };

    const auto lanesOf = [] (const SpatialRun& a, const SpatialRun& b)
    {
        return Lanes{ _mm_setr_ps (a.g, a.g, b.g, b.g),
                      _mm_setr_ps (a.h, a.h, b.h, b.h),
                      _mm_setr_ps (a.gPlusR2, a.gPlusR2, b.gPlusR2, b.gPlusR2),
                      _mm_setr_ps (a.l1, a.r1, b.l1, b.r1),
                      _mm_setr_ps (a.l2, a.r2, b.l2, b.r2),
                      _mm_setzero_ps(),
                      _mm_setzero_ps(),
                      false };
    };

    const auto takeLaneCoefficients = [] (Lanes& lanes, const SpatialRun::Coefficients& a, const SpatialRun::Coefficients& b)
    {
        lanes.g = _mm_setr_ps (a.g, a.g, b.g, b.g);
        lanes.h = _mm_setr_ps (a.h, a.h, b.h, b.h);
        lanes.gPlusR2 = _mm_setr_ps (a.gPlusR2, a.gPlusR2, b.gPlusR2, b.gPlusR2);
        lanes.dg = _mm_setr_ps (a.dg, a.dg, b.dg, b.dg);
        lanes.moving = _mm_cmpneq_ps (lanes.dg, _mm_setzero_ps());
        lanes.any = _mm_movemask_ps (lanes.moving) != 0;
    };

    const __m128 one = _mm_set1_ps (1.0f), r2 = _mm_set1_ps (SpatialRun::dampingTerm());

    const auto stepLanes = [one, r2] (Lanes& lanes, __m128 in)
    {
        // As step: the moving lanes' coefficients go one sample along their
        // ramp, then high = h * (in - s1 * (g + r2) - s2), band = high * g + s1, ...
        if (lanes.any)
        {
            const auto select = [&lanes] (__m128 moved, __m128 kept)
            { return _mm_or_ps (_mm_and_ps (lanes.moving, moved), _mm_andnot_ps (lanes.moving, kept)); };

            const __m128 g = _mm_add_ps (lanes.g, lanes.dg);
            const __m128 h = _mm_div_ps (one, _mm_add_ps (_mm_add_ps (one, _mm_mul_ps (r2, g)), _mm_mul_ps (g, g)));
            lanes.h = select (h, lanes.h);
            lanes.gPlusR2 = select (_mm_add_ps (g, r2), lanes.gPlusR2);
            lanes.g = select (g, lanes.g);
        }

        const __m128 high =
            _mm_mul_ps (lanes.h, _mm_sub_ps (_mm_sub_ps (in, _mm_mul_ps (lanes.state1, lanes.gPlusR2)), lanes.state2));
        const __m128 highG = _mm_mul_ps (high, lanes.g);
        const __m128 band = _mm_add_ps (highG, lanes.state1);
        lanes.state1 = _mm_add_ps (highG, band);
        const __m128 bandG = _mm_mul_ps (band, lanes.g);
        const __m128 low = _mm_add_ps (bandG, lanes.state2);
        lanes.state2 = _mm_add_ps (bandG, low);
        return low;
    };

    // The filter states, and the coefficients where their ramps have got to
    // (the two lanes of a run hold the same ones).
    const auto storeStates = [] (const Lanes& lanes, SpatialRun& a, SpatialRun& b)
    {
        alignas (16) float s1[4], s2[4];
        _mm_store_ps (s1, lanes.state1);
        _mm_store_ps (s2, lanes.state2);
        a.l1 = s1[0];
        a.r1 = s1[1];
        b.l1 = s1[2];
        b.r1 = s1[3];
        a.l2 = s2[0];
        a.r2 = s2[1];
        b.l2 = s2[2];
        b.r2 = s2[3];

        alignas (16) float c[4];
        const auto takeLanes = [&c] (__m128 lanesOfValue, float& first, float& second)
        {
            _mm_store_ps (c, lanesOfValue);
            first = c[0];
            second = c[2];
        };
        takeLanes (lanes.g, a.g, b.g);
        takeLanes (lanes.h, a.h, b.h);
        takeLanes (lanes.gPlusR2, a.gPlusR2, b.gPlusR2);
        takeLanes (lanes.dg, a.dg, b.dg);
    };

    Lanes first = lanesOf (runs[0], runs[1]), second = lanesOf (runs[2], runs[3]);
    const int whole = count & ~3;

    // The four channels of a register's two runs, a stretch of four samples each.
    const auto load = [start] (const SpatialRun& a, const SpatialRun::Gains& ga, const SpatialRun& b, const SpatialRun::Gains& gb,
                               int i, __m128* x)
    {
        x[0] = _mm_loadu_ps (a.left + start + i);
        x[1] = _mm_loadu_ps (a.right + start + i);
        x[2] = _mm_loadu_ps (b.left + start + i);
        x[3] = _mm_loadu_ps (b.right + start + i);

        if constexpr (panning)
        {
            x[0] = _mm_mul_ps (x[0], _mm_loadu_ps (ga.left + i));
            x[1] = _mm_mul_ps (x[1], _mm_loadu_ps (ga.right + i));
            x[2] = _mm_mul_ps (x[2], _mm_loadu_ps (gb.left + i));
            x[3] = _mm_mul_ps (x[3], _mm_loadu_ps (gb.right + i));
        }

        _MM_TRANSPOSE4_PS (x[0], x[1], x[2], x[3]);
    };

    const auto store =
        [start] (SpatialRun& a, const SpatialRun::Gains& ga, SpatialRun& b, const SpatialRun::Gains& gb, int i, __m128* y)
    {
        _MM_TRANSPOSE4_PS (y[0], y[1], y[2], y[3]);
        _mm_storeu_ps (a.left + start + i, _mm_mul_ps (y[0], _mm_loadu_ps (ga.depth + i)));
        _mm_storeu_ps (a.right + start + i, _mm_mul_ps (y[1], _mm_loadu_ps (ga.depth + i)));
        _mm_storeu_ps (b.left + start + i, _mm_mul_ps (y[2], _mm_loadu_ps (gb.depth + i)));
        _mm_storeu_ps (b.right + start + i, _mm_mul_ps (y[3], _mm_loadu_ps (gb.depth + i)));
    };

    for (int i = 0; i < whole; i += 4)
    {
        // A new filter step starts on a whole vector of samples.
        if (i % SpatialRun::filterStep == 0)
        {
            const int k = i / SpatialRun::filterStep;
            takeLaneCoefficients (first, gains[0]->filter[k], gains[1]->filter[k]);
            takeLaneCoefficients (second, gains[2]->filter[k], gains[3]->filter[k]);
        }

        __m128 x[4], z[4];
        load (runs[0], *gains[0], runs[1], *gains[1], i, x);
        load (runs[2], *gains[2], runs[3], *gains[3], i, z);

        for (int t = 0; t < 4; ++t)
        {
            x[t] = stepLanes (first, x[t]);
            z[t] = stepLanes (second, z[t]);
        }

        store (runs[0], *gains[0], runs[1], *gains[1], i, x);
        store (runs[2], *gains[2], runs[3], *gains[3], i, z);
    }

    storeStates (first, runs[0], runs[1]);
    storeStates (second, runs[2], runs[3]);

    // The last few samples one at a time (a repeated run repeats them too).
    for (int i = whole; i < count; ++i)
        for (int r = 0; r < 4; ++r)
            if (r != 3 || gains[3] != gains[2])
            {
                if (i % SpatialRun::filterStep == 0)
                    runs[r].take (gains[r]->filter[i / SpatialRun::filterStep]);

                runs[r].step<panning> (*gains[r], start, i);
            }

    if (gains[3] == gains[2])
        runs[3] = runs[2];
#else
    juce::ignoreUnused (runs, gains, start, count);
    jassertfalse;
#endif
}

template void SpatialFourLanes::process<true> (SpatialRun*, const SpatialRun::Gains* const*, int, int) noexcept;
template void SpatialFourLanes::process<false> (SpatialRun*, const SpatialRun::Gains* const*, int, int) noexcept;
