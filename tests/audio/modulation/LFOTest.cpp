/*
 * Tests a low frequency oscillator that is advanced block by block. A call to advance moves the
 * phase by samples * rate / sample rate and returns the output with offset and depth applied;
 * getCurrentValue gives the waveform before depth, and getOutput the last output. Unless a test
 * sets a rate, the oscillator runs at 1 Hz, so at 44100 Hz a quarter of a cycle is 11025 samples.
 * The sample and hold tests also use the oscillator's own random generator, which is seeded before
 * the first block where the draws must be predictable.
 */
#include "audio/modulation/LFO.h"
#include "model/ModelTypes.h"
#include "support/NonFiniteValues.h"
#include "support/OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Leaves rate, phase, offset and slew at their defaults. The shape goes in as an int, which lets a
// test pass a value outside the enum.
LFO makeOscillator (LfoShape shape, float depth = 1.0f, double sampleRate = 44100.0)
{
    LFO lfo;
    lfo.setShape ((int) shape);
    lfo.setDepth (depth);
    lfo.setSampleRate (sampleRate);
    return lfo;
}
} // namespace

TEST (Lfo, SettersKeepValuesInRangeAndIgnoreNonNumbers)
{
    struct Case
    {
        const char* name;
        std::function<void (LFO&, float)> set;
        std::function<float (const LFO&)> get;
        float requested;
        float stored;
    };
    const auto rate = [] (LFO& l, float v) { l.setRate (v); };
    const auto getRate = [] (const LFO& l) { return l.getRate(); };
    const auto depth = [] (LFO& l, float v) { l.setDepth (v); };
    const auto getDepth = [] (const LFO& l) { return l.getDepth(); };
    const auto phase = [] (LFO& l, float v) { l.setPhase (v); };
    const auto getPhase = [] (const LFO& l) { return l.getPhase(); };
    const auto offset = [] (LFO& l, float v) { l.setOffset (v); };
    const auto getOffset = [] (const LFO& l) { return l.getOffset(); };
    const auto slew = [] (LFO& l, float v) { l.setSlew (v); };
    const auto getSlew = [] (const LFO& l) { return l.getSlew(); };

    // Finite requests are clamped to the nearest limit, such as 25 to 20 for the rate, or 0 to 1 /
    // 60, one cycle a minute. NaN and infinity leave a fresh oscillator at its default instead, so
    // an infinite rate reads back as 1 and not as 20.
    const Case cases[] = {
        { "rate 0", rate, getRate, 0.0f, 1.0f / 60.0f },  { "rate 25", rate, getRate, 25.0f, 20.0f },
        { "rate 3", rate, getRate, 3.0f, 3.0f },          { "rate NaN", rate, getRate, notANumber, 1.0f },
        { "rate inf", rate, getRate, infinity, 1.0f },    { "depth 1.5", depth, getDepth, 1.5f, 1.0f },
        { "depth -1", depth, getDepth, -1.0f, 0.0f },     { "depth NaN", depth, getDepth, notANumber, 0.5f },
        { "phase 2", phase, getPhase, 2.0f, 1.0f },       { "phase NaN", phase, getPhase, notANumber, 0.0f },
        { "offset -2", offset, getOffset, -2.0f, -1.0f }, { "offset NaN", offset, getOffset, notANumber, 0.0f },
        { "slew -1", slew, getSlew, -1.0f, 0.0f },        { "slew inf", slew, getSlew, infinity, 0.0f },
    };

    for (const auto& c : cases)
    {
        LFO lfo;
        c.set (lfo, c.requested);
        EXPECT_EQ (c.get (lfo), c.stored) << c.name;
    }
}

TEST (Lfo, EachShapeGivesItsWaveformAtKnownPoints)
{
    struct Case
    {
        LfoShape shape;
        float phaseReached; // fraction of the cycle after one block from a fresh start
        float expected;
    };
    const Case cases[] = {
        { LfoShape::Sine, 0.25f, 1.0f },       { LfoShape::Sine, 0.75f, -1.0f },   { LfoShape::Triangle, 0.125f, 0.5f },
        { LfoShape::Triangle, 0.25f, 1.0f },   { LfoShape::Triangle, 0.5f, 0.0f }, { LfoShape::Triangle, 0.75f, -1.0f },
        { LfoShape::Triangle, 0.875f, -0.5f }, { LfoShape::Saw, 0.25f, -0.5f },    { LfoShape::Saw, 0.75f, 0.5f },
        { LfoShape::Square, 0.25f, 1.0f },     { LfoShape::Square, 0.75f, -1.0f },
    };

    for (const auto& c : cases)
    {
        auto lfo = makeOscillator (c.shape, 0.5f);
        // Rounding to whole samples costs up to half a sample: 0.125 * 44100 = 5512.5 becomes
        // 5513. The triangle climbs at 4 per cycle, so that is an error of about 4.5e-5, inside
        // the tolerance of 1e-4.
        const float output = lfo.advance ((int) std::lround (c.phaseReached * 44100.0f));
        EXPECT_NEAR (lfo.getCurrentValue(), c.expected, 1.0e-4) << "shape " << (int) c.shape << " at " << c.phaseReached;
        EXPECT_NEAR (output, 0.5f * c.expected, 1.0e-4) << "depth scales the waveform";
    }

    auto unknown = makeOscillator ((LfoShape) 7);
    for (int block = 0; block < 10; ++block)
        EXPECT_EQ (unknown.advance (4410), 0.0f);
}

TEST (Lfo, PhaseOffsetShiftsTheCycle)
{
    auto lfo = makeOscillator (LfoShape::Sine);
    lfo.setPhase (0.25f);
    lfo.advance (1);
    EXPECT_NEAR (lfo.getCurrentValue(), 1.0f, 1.0e-3);
}

TEST (Lfo, OffsetBiasesTheWaveformWithoutLeavingItsRange)
{
    struct Case
    {
        float offset;
        float firstHalf;
        float secondHalf;
    };
    // The two blocks end at phases 0.25 and 0.75, where the square is +1 and -1. The sum with the
    // offset is clamped to -1..1: an offset of 0.5 gives 1.5, held at 1, and then -0.5.
    const Case cases[] = { { 1.0f, 1.0f, 0.0f }, { -1.0f, 0.0f, -1.0f }, { 0.5f, 1.0f, -0.5f } };

    for (const auto& c : cases)
    {
        auto lfo = makeOscillator (LfoShape::Square);
        lfo.setOffset (c.offset);
        EXPECT_NEAR (lfo.advance (11025), c.firstHalf, 1.0e-6) << "offset " << c.offset;
        EXPECT_NEAR (lfo.advance (22050), c.secondHalf, 1.0e-6) << "offset " << c.offset;
    }
}

TEST (Lfo, OutputDoesNotDependOnBlockSize)
{
    // About 3.02 s, or 5.13 cycles at 1.7 Hz. With the phase of 0.3 added the run ends near 0.43
    // of a cycle, away from the saw's jump, where a tiny rounding difference could swing the
    // output from one extreme to the other.
    const int total = 44100 * 3 + 777;
    for (const auto shape : { LfoShape::Sine, LfoShape::Triangle, LfoShape::Saw })
    {
        std::vector<float> outputs;
        for (const int blockSize : OfflineRender::blockSizes())
        {
            auto lfo = makeOscillator (shape);
            lfo.setRate (1.7f);
            lfo.setPhase (0.3f);
            lfo.setOffset (0.2f);
            int done = 0;
            while (done < total)
            {
                const int n = std::min (blockSize, total - done);
                lfo.advance (n);
                done += n;
            }
            outputs.push_back (lfo.getOutput());
        }
        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_NEAR (outputs[i], outputs[0], 1.0e-4)
                << "shape " << (int) shape << ", block size " << OfflineRender::blockSizes()[i];
    }
}

TEST (Lfo, EmptyBlocksAndUnusableSampleRatesChangeNothing)
{
    auto lfo = makeOscillator (LfoShape::Sine);
    const float settled = lfo.advance (11025);
    // An empty or negative block returns 0 and not the last output, which getOutput still holds.
    EXPECT_EQ (lfo.advance (0), 0.0f);
    EXPECT_EQ (lfo.advance (-5), 0.0f);
    EXPECT_EQ (lfo.getOutput(), settled);

    // A device reporting no rate must not stall the audio thread (an endless
    // step) nor make the output jump.
    for (const double rate : { 0.0, -44100.0, (double) notANumber, 1.0e-320 })
    {
        // The saw would give -1 at phase 0, so an output of exactly 0 shows that no waveform was
        // applied. The rate of 1.0e-320 is positive, but so small that 20 / 1.0e-320 overflows to
        // infinity.
        auto still = makeOscillator (LfoShape::Saw);
        still.setRate (20.0f);
        still.setSampleRate (rate);
        EXPECT_EQ (still.advance (512), 0.0f) << rate;
        EXPECT_EQ (still.getOutput(), 0.0f) << rate;
    }
}

TEST (Lfo, SampleAndHoldDrawsOnlyWhenTheCycleWraps)
{
    // 1 Hz in blocks of 1/64 s: the cycle wraps exactly every 64 blocks.
    auto lfo = makeOscillator (LfoShape::SampleAndHold, 1.0f, 65536.0);
    constexpr int blocksPerCycle = 64;

    std::vector<float> values;
    for (int block = 0; block < blocksPerCycle * 5; ++block)
    {
        lfo.advance (1024);
        values.push_back (lfo.getCurrentValue());
        EXPECT_GE (values.back(), -1.0f);
        EXPECT_LE (values.back(), 1.0f);
    }
    EXPECT_NE (values[0], 0.0f) << "a fresh oscillator draws in its first block";

    std::vector<int> changedInBlock;
    for (int block = 1; block < (int) values.size(); ++block)
        if (values[(size_t) block] != values[(size_t) block - 1])
            changedInBlock.push_back (block);
    // A block advances the phase by exactly 1 / 64, which binary fractions hold without rounding.
    // The 64th block, index 63, therefore completes the first cycle and already carries the new
    // draw.
    EXPECT_EQ (changedInBlock, (std::vector<int>{ 63, 127, 191, 255, 319 }));

    lfo.reset();
    lfo.advance (1024);
    EXPECT_NE (lfo.getCurrentValue(), values.back()) << "a reset starts with a fresh value";
}

TEST (Lfo, SampleAndHoldSlewGlidesTowardEachNewValue)
{
    auto lfo = makeOscillator (LfoShape::SampleAndHold);
    lfo.setSlew (1.0f);
    lfo.setRandomSeed (42);

    // Repeats the oscillator's first draw from the same seed and maps it from 0..1 to -1..1. The
    // seed has to be set before the first advance, since that is when the draw happens.
    const float target = 2.0f * juce::Random (42).nextFloat() - 1.0f;

    lfo.advance (441);
    // A block of 441 samples lasts 0.01 s, and with a slew of 1 the value covers 1 - exp (-0.01),
    // about 1 %, of the remaining distance.
    const float expectedStep = 1.0f - std::exp (-0.01f);
    EXPECT_NEAR (lfo.getCurrentValue(), target * expectedStep, 1.0e-6);

    lfo.advance (441);
    // Two blocks leave the square of the remaining fraction. Both lie in the first cycle, so the
    // target does not change in between.
    EXPECT_NEAR (lfo.getCurrentValue(), target * (1.0f - (1.0f - expectedStep) * (1.0f - expectedStep)), 1.0e-6);
}

// Each oscillator has its own generator: the values one draws do not depend on
// what other oscillators (or anything else in the program) draw meanwhile.
TEST (Lfo, SampleAndHoldSequencesAreIndependentOfOtherOscillators)
{
    auto alone = makeOscillator (LfoShape::SampleAndHold);
    auto sharing = makeOscillator (LfoShape::SampleAndHold);
    auto other = makeOscillator (LfoShape::SampleAndHold);
    alone.setRandomSeed (7);
    sharing.setRandomSeed (7);
    other.setRate (20.0f);

    // 2000 blocks of 441 samples are 20 s, so the compared pair goes through about 20 cycles while
    // the third oscillator goes through 400. The system generator is drawn from between the two,
    // which would shift one sequence if they shared it.
    for (int block = 0; block < 2000; ++block)
    {
        alone.advance (441);
        other.advance (441);
        juce::Random::getSystemRandom().nextInt();
        sharing.advance (441);
        ASSERT_EQ (alone.getCurrentValue(), sharing.getCurrentValue()) << "block " << block;
    }
}
