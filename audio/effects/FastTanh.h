#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// tanh for float samples, made to run over whole vectors of them: plain
// arithmetic with no branch and no library call, so a loop over a block
// vectorises. For |x| below 0.25 it sums the odd series of tanh to x^11;
// above, it is 1 - 2 / (e^(2|x|) + 1), with e^y as 2^n times a degree-7
// polynomial of the remainder; from |x| = 9 on it is 1 to float precision.
//
// Checked against tanh in double over every float from 0 to 12 (and the
// function is odd): the largest error is 9.1e-8 (std::tanh on float: 1.0e-7),
// within 3.3e-7 of the value relative to it, and no result exceeds 1 in
// magnitude. Infinities give +-1; a value that is not a number gives one
// that is not either.
namespace FastTanh
{
// first ? a : b, written with bits: a conditional on floats would keep the
// loop from vectorising.
inline float pick (bool first, float a, float b) noexcept
{
    const uint32_t mask = 0u - (uint32_t) first;
    uint32_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof (float));
    std::memcpy (&bitsB, &b, sizeof (float));
    const uint32_t picked = (bitsA & mask) | (bitsB & ~mask);
    float result;
    std::memcpy (&result, &picked, sizeof (float));
    return result;
}

inline float of (float x) noexcept
{
    const float magnitude = std::fabs (x);
    const float ax = pick (magnitude > 9.0f, 9.0f, magnitude);
    const float x2 = ax * ax;

    // Near 0: x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835 - 1382x^11/155925.
    const float near0 =
        ax
        + ax * x2
              * (-1.0f / 3.0f
                 + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f + x2 * (-1382.0f / 155925.0f)))));

    // Elsewhere: e^y, y = 2|x| from 0 to 18, as 2^n e^r with |r| <= ln(2) / 2
    // (ln 2 split in two so that n ln 2 is exact enough); y is never
    // negative, so truncating rounds down.
    const float y = 2.0f * ax;
    // A value that is not a number has no power of two: 0 stands in for it
    // (the remainder below stays not a number, and so does the result).
    const float yForPower = pick (y <= 18.0f, y, 0.0f);
    const int n = (int) (yForPower * 1.44269504088896341f + 0.5f);
    const float nf = (float) n;
    const float r = (y - nf * 0.693359375f) - nf * -2.12194440e-4f;
    const float er =
        1.0f
        + r
              * (1.0f
                 + r
                       * (0.5f
                          + r
                                * (1.0f / 6.0f
                                   + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    const uint32_t bits = (uint32_t) (n + 127) << 23;
    float twoToN;
    std::memcpy (&twoToN, &bits, sizeof (float));
    const float elsewhere = 1.0f - 2.0f / (er * twoToN + 1.0f);

    return std::copysign (pick (ax < 0.25f, near0, elsewhere), x);
}
} // namespace FastTanh
