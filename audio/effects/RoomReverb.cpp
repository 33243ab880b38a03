/*
 * Computes the reverb in place: the scaled input feeds eight parallel combs per channel, their sum
 * passes four all-passes in series, and the result is mixed with the dry signal. Blocks are cut
 * into chunks no longer than the shortest delay line, so nothing read in a chunk was written in it
 * and whole runs can be vectorised. Vector code takes the largest multiple of its width and scalar
 * code finishes the rest with the same operations. Lines, low-pass states and ramps carry over
 * between chunks, while the scratch memory belongs to the thread and carries nothing.
 */
#include "audio/effects/RoomReverb.h"

#include <algorithm>
#include <cstring>

#if JUCE_INTEL && defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
// Where this is 0, runCombs and runAllPass do all their work in the scalar loops.
#define OSKRA_ROOM_REVERB_SSE 1
// The eight-lane code is compiled for 256-bit vectors whatever the build's
// target, and only run after asking the processor.
#define OSKRA_WITH_256_BIT_VECTORS __attribute__ ((target ("avx")))
#else
#define OSKRA_ROOM_REVERB_SSE 0
#endif

namespace
{
// Line lengths at 44.1 kHz; the right channel's are longer by the spread.
constexpr int combTunings[RoomReverb::numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allPassTunings[RoomReverb::numAllPasses] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr double smoothingSeconds = 0.01;

// Multiplies before dividing, so only the final length is cut to whole samples. At 48 kHz the
// first comb is 48000 * 1116 / 44100 = 1214 samples on the left and, with 1139, 1239 on the right.
int lineLength (int rate, int tuning) { return (int) ((juce::int64) rate * tuning / 44100); }

bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

// One comb step: the delayed value passes a one-pole low-pass whose state is
// memory, and the input plus the fed-back low-passed value is written in its
// place. JUCE_UNDENORMALISE is the reverb's own rounding of tiny values.
inline float combStep (float delayed, float& memory, float input, float damp, float feedback) noexcept
{
    // For example, delayed 1, memory 0.5 and damp 0.2 give a memory of 0.8 + 0.1 = 0.9; with
    // feedback 0.84 and no input, 0.756 is written. The memory is rounded before it is fed back,
    // so both the state and the line hold rounded values.
    memory = (delayed * (1.0f - damp)) + (memory * damp);
    JUCE_UNDENORMALISE (memory);
    float written = input + (memory * feedback);
    JUCE_UNDENORMALISE (written);
    return written;
}

#if OSKRA_ROOM_REVERB_SSE
// What one chunk of comb filtering works on: the comb values as rows (one
// per comb, channel by channel), the chunk's per-sample input, damping and
// feedback, each comb's low-pass state, and where the values by sample and
// each channel's sum go.
struct CombChunk
{
    float* const* rows;
    // 8 for mono, 16 for stereo; the lane code picks its group count from it.
    int numRows;
    int count;
    const float* input;
    const float* damping;
    const float* feedback;
    // One state per row, in row order, read before the first sample and stored after the last.
    float* memory;
    // Sample i starts at i * numRows. The four-lane code loads and stores it aligned, so it must
    // lie on a 16-byte boundary, as must each sum.
    float* bySample;
    float* const* sums;
};

// Four combs at once, one per lane; the same operations as combStep.
inline __m128 combStep4 (__m128 delayed, __m128& memory, __m128 input, __m128 oneMinusDamp, __m128 damp, __m128 feedback) noexcept
{
    // Adding and then subtracting 0.1 is JUCE_UNDENORMALISE written out: a value too small to
    // register against 0.1 becomes 0. Simplifying the pair away would change the output and let
    // denormals circulate in the feedback.
    const __m128 pointOne = _mm_set1_ps (0.1f);
    memory = _mm_add_ps (_mm_mul_ps (delayed, oneMinusDamp), _mm_mul_ps (memory, damp));
    memory = _mm_sub_ps (_mm_add_ps (memory, pointOne), pointOne);
    const __m128 written = _mm_add_ps (input, _mm_mul_ps (memory, feedback));
    return _mm_sub_ps (_mm_add_ps (written, pointOne), pointOne);
}

// Steps every comb through samples [0, count), all combs of a sample side by
// side in bySample (numGroups groups of four). The groups' feedback chains
// are independent, so running them in one loop lets them overlap.
template <int numGroups>
void runCombLanes (float* bySample, float* memory, const float* input, const float* damping, const float* feedback,
                   int count) noexcept
{
    __m128 state[numGroups];
    // The states are loaded unaligned because the caller's array promises no alignment. They stay
    // local for the whole run, since each sample needs the state the previous one left.
    for (int g = 0; g < numGroups; ++g)
        state[g] = _mm_loadu_ps (memory + 4 * g);

    for (int i = 0; i < count; ++i)
    {
        const __m128 in = _mm_set1_ps (input[i]);
        const __m128 damp = _mm_set1_ps (damping[i]);
        const __m128 oneMinusDamp = _mm_set1_ps (1.0f - damping[i]);
        const __m128 fb = _mm_set1_ps (feedback[i]);
        // A row is 4 * numGroups floats wide, which has to equal the caller's numRows. Its delayed
        // values are replaced in place by the values to write back to the lines.
        float* lanes = bySample + i * 4 * numGroups;

        for (int g = 0; g < numGroups; ++g)
            _mm_store_ps (lanes + 4 * g, combStep4 (_mm_load_ps (lanes + 4 * g), state[g], in, oneMinusDamp, damp, fb));
    }

    for (int g = 0; g < numGroups; ++g)
        _mm_storeu_ps (memory + 4 * g, state[g]);
}

// Runs the combs over the chunk's first multiple of four samples, four combs
// to a vector, and returns how many samples that was. Each channel's sum is
// its combs' delayed values added in comb order, as the reference adds them.
int runCombsInFours (const CombChunk& chunk) noexcept
{
    // A count of 10 gives 8; samples 8 and 9 are left to the scalar loops in runCombs.
    const int done = chunk.count - chunk.count % 4;
    const int numRows = chunk.numRows;
    float* const* rows = chunk.rows;
    float* lanes = chunk.bySample;

    for (int c = 0; c * RoomReverb::numCombs < numRows; ++c)
    {
        float* sum = chunk.sums[c];
        for (int i = 0; i < done; i += 4)
        {
            __m128 total = _mm_setzero_ps();
            for (int h = 0; h < RoomReverb::numCombs; h += 4)
            {
                float* const* group = rows + c * RoomReverb::numCombs + h;
                __m128 v0 = _mm_loadu_ps (group[0] + i), v1 = _mm_loadu_ps (group[1] + i);
                __m128 v2 = _mm_loadu_ps (group[2] + i), v3 = _mm_loadu_ps (group[3] + i);
                // Strictly left to right, because float addition rounds differently when regrouped
                // and the scalar remainder adds in this order. The sum has to be taken now, as the
                // comb step later overwrites the delayed values.
                total = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (total, v0), v1), v2), v3);
                // Before this, v0 holds four successive samples of one comb; after it, v0 holds
                // one sample of four combs, which is the layout the lanes need.
                _MM_TRANSPOSE4_PS (v0, v1, v2, v3);
                // In stereo, sample 4 of the right channel's combs 4 to 7 starts at 4 * 16 + 8 + 4
                // = 76.
                float* row = lanes + i * numRows + c * RoomReverb::numCombs + h;
                _mm_store_ps (row, v0);
                _mm_store_ps (row + numRows, v1);
                _mm_store_ps (row + 2 * numRows, v2);
                _mm_store_ps (row + 3 * numRows, v3);
            }
            _mm_store_ps (sum + i, total);
        }
    }

    // The group count is a template argument so that the inner loop has a fixed length: 16 rows
    // make four groups, 8 rows make two.
    if (numRows == 2 * RoomReverb::numCombs)
        runCombLanes<4> (lanes, chunk.memory, chunk.input, chunk.damping, chunk.feedback, done);
    else
        runCombLanes<2> (lanes, chunk.memory, chunk.input, chunk.damping, chunk.feedback, done);

    // Transposes the new values back into rows. A row may point into a line at any index, hence
    // the unaligned stores; rows that point at staging reach their line in commit.
    for (int g = 0; g < numRows; g += 4)
    {
        for (int i = 0; i < done; i += 4)
        {
            const float* row = lanes + i * numRows + g;
            __m128 v0 = _mm_load_ps (row), v1 = _mm_load_ps (row + numRows);
            __m128 v2 = _mm_load_ps (row + 2 * numRows), v3 = _mm_load_ps (row + 3 * numRows);
            _MM_TRANSPOSE4_PS (v0, v1, v2, v3);
            _mm_storeu_ps (rows[g] + i, v0);
            _mm_storeu_ps (rows[g + 1] + i, v1);
            _mm_storeu_ps (rows[g + 2] + i, v2);
            _mm_storeu_ps (rows[g + 3] + i, v3);
        }
    }
    return done;
}

// Eight combs at once: the same operations as combStep.
OSKRA_WITH_256_BIT_VECTORS inline __m256 combStep8 (__m256 delayed, __m256& memory, __m256 input, __m256 oneMinusDamp,
                                                    __m256 damp, __m256 feedback) noexcept
{
    const __m256 pointOne = _mm256_set1_ps (0.1f);
    // Multiply and add stay separate steps, as in the narrower versions; a fused multiply-add
    // rounds once instead of twice and would give different results.
    memory = _mm256_add_ps (_mm256_mul_ps (delayed, oneMinusDamp), _mm256_mul_ps (memory, damp));
    memory = _mm256_sub_ps (_mm256_add_ps (memory, pointOne), pointOne);
    const __m256 written = _mm256_add_ps (input, _mm256_mul_ps (memory, feedback));
    return _mm256_sub_ps (_mm256_add_ps (written, pointOne), pointOne);
}

// Turns eight rows of eight values into eight columns.
OSKRA_WITH_256_BIT_VECTORS inline void transposeEight (__m256* v) noexcept
{
    // Unpack and shuffle work within each 128-bit half. After two passes u[0] therefore holds
    // column 0 of rows 0 to 3 in its low half and column 4 in its high half, and u[4] holds the
    // same columns of rows 4 to 7.
    __m256 t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = _mm256_unpacklo_ps (v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps (v[k], v[k + 1]);
    }
    for (int k = 0; k < 8; k += 4)
    {
        u[k] = _mm256_shuffle_ps (t[k], t[k + 2], _MM_SHUFFLE (1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps (t[k], t[k + 2], _MM_SHUFFLE (3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps (t[k + 1], t[k + 3], _MM_SHUFFLE (1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps (t[k + 1], t[k + 3], _MM_SHUFFLE (3, 2, 3, 2));
    }
    for (int k = 0; k < 4; ++k)
    {
        // 0x20 joins the two low halves into column k, 0x31 the two high halves into column k + 4.
        // Transposing twice restores the input, so one function serves both directions.
        v[k] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x20);
        v[k + 4] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x31);
    }
}

// The eight-lane form of runCombLanes, where one group is one channel's combs. Its loads and
// stores are unaligned, so it asks nothing of bySample's alignment.
template <int numGroups>
OSKRA_WITH_256_BIT_VECTORS void runCombLanesInEights (float* bySample, float* memory, const float* input, const float* damping,
                                                      const float* feedback, int count) noexcept
{
    __m256 state[numGroups];
    for (int g = 0; g < numGroups; ++g)
        state[g] = _mm256_loadu_ps (memory + 8 * g);

    for (int i = 0; i < count; ++i)
    {
        const __m256 in = _mm256_set1_ps (input[i]);
        const __m256 damp = _mm256_set1_ps (damping[i]);
        const __m256 oneMinusDamp = _mm256_set1_ps (1.0f - damping[i]);
        const __m256 fb = _mm256_set1_ps (feedback[i]);
        float* lanes = bySample + i * 8 * numGroups;

        for (int g = 0; g < numGroups; ++g)
            _mm256_storeu_ps (lanes + 8 * g, combStep8 (_mm256_loadu_ps (lanes + 8 * g), state[g], in, oneMinusDamp, damp, fb));
    }

    for (int g = 0; g < numGroups; ++g)
        _mm256_storeu_ps (memory + 8 * g, state[g]);
}

// As runCombsInFours, eight combs (one channel's) to a vector.
OSKRA_WITH_256_BIT_VECTORS int runCombsInEights (const CombChunk& chunk) noexcept
{
    static_assert (RoomReverb::numCombs == 8, "one channel's combs fill one vector");
    // A count of 30 gives 24; the other six samples go to the scalar loops, not to the four-lane
    // code.
    const int done = chunk.count - chunk.count % 8;
    const int numRows = chunk.numRows;
    float* const* rows = chunk.rows;
    float* lanes = chunk.bySample;

    for (int c = 0; c * 8 < numRows; ++c)
    {
        float* sum = chunk.sums[c];
        for (int i = 0; i < done; i += 8)
        {
            __m256 v[8];
            __m256 total = _mm256_setzero_ps();
            for (int k = 0; k < 8; ++k)
            {
                v[k] = _mm256_loadu_ps (rows[c * 8 + k] + i);
                // Adds in comb order from 0, one comb at a time, so each lane rounds as the scalar
                // sum does.
                total = _mm256_add_ps (total, v[k]);
            }
            transposeEight (v);
            // After the transpose v[k] holds sample i + k of all eight combs.
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps (lanes + (i + k) * numRows + c * 8, v[k]);
            _mm256_storeu_ps (sum + i, total);
        }
    }

    if (numRows == 16)
        runCombLanesInEights<2> (lanes, chunk.memory, chunk.input, chunk.damping, chunk.feedback, done);
    else
        runCombLanesInEights<1> (lanes, chunk.memory, chunk.input, chunk.damping, chunk.feedback, done);

    for (int g = 0; g < numRows; g += 8)
    {
        for (int i = 0; i < done; i += 8)
        {
            __m256 v[8];
            for (int k = 0; k < 8; ++k)
                v[k] = _mm256_loadu_ps (lanes + (i + k) * numRows + g);
            transposeEight (v);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps (rows[g + k] + i, v[k]);
        }
    }
    return done;
}

bool processorHas256BitVectors() noexcept
{
    // The processor data has to be filled in before it is queried, which may not have happened yet
    // if a reverb is constructed during static initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}
#endif

// One all-pass step per sample: the delayed value plus half the input is
// written back (with the reverb's rounding of tiny values), the delayed value
// less the input goes on. Samples do not depend on each other here.
void runAllPass (float* delayed, float* values, int count) noexcept
{
    // Both loops share i: with a count of 10 the vector loop does samples 0 to 7 and the scalar
    // loop 8 and 9.
    int i = 0;
#if OSKRA_ROOM_REVERB_SSE
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 pointOne = _mm_set1_ps (0.1f);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (values + i);
        const __m128 d = _mm_loadu_ps (delayed + i);
        const __m128 written = _mm_add_ps (x, _mm_mul_ps (d, half));
        _mm_storeu_ps (delayed + i, _mm_sub_ps (_mm_add_ps (written, pointOne), pointOne));
        _mm_storeu_ps (values + i, _mm_sub_ps (d, x));
    }
#endif
    for (; i < count; ++i)
    {
        // A delayed 0.6 and an input of 0.2 write back 0.2 + 0.3 = 0.5 and pass on 0.6 - 0.2 =
        // 0.4. The delayed value is kept in d because its place is overwritten before it is used
        // again.
        const float d = delayed[i];
        float written = values[i] + (d * 0.5f);
        JUCE_UNDENORMALISE (written);
        delayed[i] = written;
        values[i] = d - values[i];
    }
}
} // namespace

//==============================================================================
void RoomReverb::Line::setSize (int size)
{
    // A very low rate can give a length of 0. At least one sample keeps chunkLength above 0,
    // without which the processing loops would not advance.
    size = juce::jmax (1, size);
    if (size != this->size())
    {
        // The old index could lie beyond the end of a shorter buffer. The assign may allocate, so
        // a change of size does not belong in the audio callback.
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }
    clear();
}

// The index stays where it is: in a line full of zeros every position is equivalent.
void RoomReverb::Line::clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

// Gives the line's oldest count values as one contiguous run without moving the index. count must
// not exceed size(), and staging must have room for count values.
float* RoomReverb::Line::next (int count, float* staging) noexcept
{
    const int first = size() - index;
    if (count <= first)
        return buffer.data() + index;

    // With size 1116, index 1000 and count 200, 116 values come from the end and 84 from the
    // start.
    std::memcpy (staging, buffer.data() + index, (size_t) first * sizeof (float));
    std::memcpy (staging + first, buffer.data(), (size_t) (count - first) * sizeof (float));
    return staging;
}

void RoomReverb::Line::commit (const float* values, int count) noexcept
{
    // Equal pointers mean next handed out the line itself and the values are already in place. Any
    // other pointer is taken to be the staging of a run that wraps, so commit needs the same count
    // as the next before it, with the index unmoved.
    if (values != buffer.data() + index)
    {
        const int first = size() - index;
        std::memcpy (buffer.data() + index, values, (size_t) first * sizeof (float));
        std::memcpy (buffer.data(), values + first, (size_t) (count - first) * sizeof (float));
    }

    index += count;
    // One subtraction is enough, since the index was below size() and count is at most size().
    if (index >= size())
        index -= size();
}

//==============================================================================
RoomReverb::Scratch& RoomReverb::scratch() noexcept
{
    // Allocated with the thread, so taking it never allocates.
    static thread_local Scratch shared;
    // Every reverb on the thread uses this one object, so each call must fill what it reads and
    // expect nothing from the call before.
    return shared;
}

RoomReverb::RoomReverb (Lanes lanes)
{
#if OSKRA_ROOM_REVERB_SSE
    // Asked once here, because executing 256-bit instructions on a processor without them would
    // crash. Any request other than widest stays with four lanes.
    eightLanes = lanes == Lanes::widest && processorHas256BitVectors();
#else
    juce::ignoreUnused (lanes);
#endif
    // Targets first, then the rate: the reset in setSampleRate makes the values jump to these
    // targets, so a new reverb starts without a ramp. It also gives the lines and chunkLength
    // their first usable sizes.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    // Wet level 0.4 at width 0.5 gives wet = 1.2, a first gain of 0.5 * 1.2 * 1.5 = 0.9 and a
    // second of 0.5 * 1.2 * 0.5 = 0.3. The two add up to wet; at width 0 they are equal and both
    // outputs carry the same reverb.
    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    // The input gain switches without a ramp; at 0 nothing new enters the combs while frozen.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : 0.015f;
    // Stored before the call below, which reads the room size, damping and freeze mode from it.
    parameters = newParameters;
    updateDamping();
}

void RoomReverb::updateDamping() noexcept
{
    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (isFrozen (parameters.freezeMode))
    {
        // Damping 0 passes the delayed value unfiltered and feedback 1 returns it whole, so the
        // sound in the combs circulates without decaying.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        // Room sizes from 0 to 1 map to a feedback of 0.7 to 0.98, below 1 so that the tail dies
        // away.
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void RoomReverb::setSampleRate (double sampleRate)
{
    const int rate = (int) sampleRate;

    for (int c = 0; c < numChannels; ++c)
    {
        // Both channels' combs receive the same input, so the longer lines on the right are what
        // makes the two outputs differ.
        const int spread = c == 0 ? 0 : stereoSpread;
        for (int j = 0; j < numCombs; ++j)
            combs[(size_t) c][(size_t) j].setSize (lineLength (rate, combTunings[j] + spread));
        for (int j = 0; j < numAllPasses; ++j)
            allPasses[(size_t) c][(size_t) j].setSize (lineLength (rate, allPassTunings[j] + spread));
    }

    // Left in place, the old low-pass states would feed sound from before the change into the
    // cleared lines.
    for (auto& memories : combMemory)
        memories.fill (0.0f);

    for (auto* smoother : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoother->reset (sampleRate, smoothingSeconds);

    // Has to follow the resizing, as it reads the new line lengths.
    updateChunkLength();
}

void RoomReverb::updateChunkLength() noexcept
{
    // A chunk longer than a line would need values that the same chunk has yet to write. At 8 kHz
    // the shortest line is 8000 * 225 / 44100 = 40 samples, so a chunk is then at most 40.
    chunkLength = maximumChunk;
    for (int c = 0; c < numChannels; ++c)
    {
        for (const auto& line : combs[(size_t) c])
            chunkLength = juce::jmin (chunkLength, line.size());
        for (const auto& line : allPasses[(size_t) c])
            chunkLength = juce::jmin (chunkLength, line.size());
    }
}

// Silences the tail without allocating; parameters, line positions and any ramp under way are
// kept.
void RoomReverb::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& line : combs[(size_t) c])
            line.clear();
        for (auto& line : allPasses[(size_t) c])
            line.clear();
        combMemory[(size_t) c].fill (0.0f);
    }
}

//==============================================================================
void RoomReverb::fillRuns (Scratch& work, int count) noexcept
{
    // A value that is not ramping is its target at every sample.
    if (damping.isSmoothing())
        for (int i = 0; i < count; ++i)
            work.dampingRun[(size_t) i] = damping.getNextValue();
    else
        std::fill (work.dampingRun.begin(), work.dampingRun.begin() + count, damping.getTargetValue());

    // Each ramp moves on by exactly count samples per chunk, so where the chunks are cut does not
    // change its values.
    if (feedback.isSmoothing())
        for (int i = 0; i < count; ++i)
            work.feedbackRun[(size_t) i] = feedback.getNextValue();
    else
        std::fill (work.feedbackRun.begin(), work.feedbackRun.begin() + count, feedback.getTargetValue());
}

void RoomReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    Scratch& work = scratch();

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // With a chunkLength of 200, a block of 512 runs as 200, 200 and 112.
        const int count = juce::jmin (chunkLength, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        for (int i = 0; i < count; ++i)
            work.input[(size_t) i] = (l[i] + r[i]) * gain;
        fillRuns (work, count);

        // runCombs leaves each channel's comb total in combSum, and the all-passes then turn it
        // into the wet signal in place. l and r still hold the dry input until the mix below.
        runCombs (work, 2, count);
        runAllPasses (0, work.combSum[0].data(), count);
        runAllPasses (1, work.combSum[1].data(), count);

        const float* outL = work.combSum[0].data();
        const float* outR = work.combSum[1].data();

        // Settled gains need no stepping, so they can be constants in a simpler loop. One gain
        // still moving sends the chunk to the per-sample loop.
        if (!dryGain.isSmoothing() && !wetGain1.isSmoothing() && !wetGain2.isSmoothing())
        {
            const float dry = dryGain.getTargetValue();
            const float wet1 = wetGain1.getTargetValue();
            const float wet2 = wetGain2.getTargetValue();

            for (int i = 0; i < count; ++i)
            {
                const float mixedL = outL[i] * wet1 + outR[i] * wet2 + l[i] * dry;
                const float mixedR = outR[i] * wet1 + outL[i] * wet2 + r[i] * dry;
                l[i] = mixedL;
                r[i] = mixedR;
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const float dry = dryGain.getNextValue();
                const float wet1 = wetGain1.getNextValue();
                const float wet2 = wetGain2.getNextValue();

                l[i] = outL[i] * wet1 + outR[i] * wet2 + l[i] * dry;
                r[i] = outR[i] * wet1 + outL[i] * wet2 + r[i] * dry;
            }
        }
    }
}

void RoomReverb::processMono (float* samples, int numSamples) noexcept
{
    Scratch& work = scratch();

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = juce::jmin (chunkLength, numSamples - start);
        float* s = samples + start;

        for (int i = 0; i < count; ++i)
            work.input[(size_t) i] = s[i] * gain;
        fillRuns (work, count);

        // Only the first channel's lines run. The second channel's keep their contents and
        // positions until the next stereo call or a reset.
        runCombs (work, 1, count);
        runAllPasses (0, work.combSum[0].data(), count);

        // Mono output uses the first wet gain only; the second does not move.
        for (int i = 0; i < count; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            s[i] = work.combSum[0][(size_t) i] * wet1 + s[i] * dry;
        }
    }
}

void RoomReverb::runCombs (Scratch& work, int numChannelsToRun, int count) noexcept
{
    const int numRows = numChannelsToRun * numCombs;
    float* rows[numChannels * numCombs];

    // Row c * numCombs + j is comb j of channel c, so row 11 is comb 3 of the right channel. Each
    // row holds delayed values now and the values to write back after the filtering.
    for (int c = 0; c < numChannelsToRun; ++c)
        for (int j = 0; j < numCombs; ++j)
            rows[c * numCombs + j] = combs[(size_t) c][(size_t) j].next (count, work.combStaging[(size_t) c][(size_t) j].data());

    // Counts the samples the vector code has finished; at 0 the scalar loops take the whole chunk.
    int done = 0;
#if OSKRA_ROOM_REVERB_SSE
    // The lanes run through both channels' states as one array, so they are laid end to end here.
    float memories[numChannels * numCombs];
    for (int c = 0; c < numChannelsToRun; ++c)
        std::copy (combMemory[(size_t) c].begin(), combMemory[(size_t) c].end(), memories + c * numCombs);

    float* sums[numChannels] = { work.combSum[0].data(), work.combSum[1].data() };
    const CombChunk chunk{
        rows, numRows, count, work.input.data(), work.dampingRun.data(), work.feedbackRun.data(), memories, work.bySample.data(),
        sums
    };
    done = eightLanes ? runCombsInEights (chunk) : runCombsInFours (chunk);

    // Must come before the scalar loops, which carry on from these states at sample done.
    for (int c = 0; c < numChannelsToRun; ++c)
        std::copy (memories + c * numCombs, memories + (c + 1) * numCombs, combMemory[(size_t) c].begin());
#endif

    for (int c = 0; c < numChannelsToRun; ++c)
    {
        // The totals are taken first because the loop below replaces the delayed values in the
        // rows.
        for (int i = done; i < count; ++i)
        {
            float total = 0.0f;
            for (int j = 0; j < numCombs; ++j)
                total += rows[c * numCombs + j][i];
            work.combSum[(size_t) c][(size_t) i] = total;
        }

        for (int j = 0; j < numCombs; ++j)
        {
            // Each comb depends only on its own past, so it can run through all remaining samples
            // before the next one starts.
            float* values = rows[c * numCombs + j];
            float& memory = combMemory[(size_t) c][(size_t) j];
            for (int i = done; i < count; ++i)
                values[i] = combStep (values[i], memory, work.input[(size_t) i], work.dampingRun[(size_t) i],
                                      work.feedbackRun[(size_t) i]);
        }
    }

    // Stores the rows that were staged and advances every line that ran, by the whole count.
    for (int c = 0; c < numChannelsToRun; ++c)
        for (int j = 0; j < numCombs; ++j)
            combs[(size_t) c][(size_t) j].commit (rows[c * numCombs + j], count);
}

void RoomReverb::runAllPasses (int channel, float* values, int count) noexcept
{
    // The lines are in series: each one's output in values is the next one's input. They work
    // directly on their buffers, without next and commit.
    for (auto& line : allPasses[(size_t) channel])
    {
        // A line that wraps inside the chunk runs in its two pieces; no value
        // written in the first piece is read in the second, since the chunk
        // is no longer than the line.
        const int first = juce::jmin (count, line.size() - line.index);
        runAllPass (line.buffer.data() + line.index, values, first);
        // With a line of 225, index 200 and count 100, 25 samples run to the end and 75 from the
        // start.
        if (first < count)
            runAllPass (line.buffer.data(), values + first, count - first);

        line.index += count;
        if (line.index >= line.size())
            line.index -= line.size();
    }
}
