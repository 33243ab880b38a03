/*
 * Feeds copies of one input to a `juce::Reverb` and a `RoomReverb` in lockstep and compares the
 * two outputs. A table of cases supplies the rate, block size, channel count and timed parameter
 * edits; the loop cuts the input into blocks so that each edit falls between two blocks and
 * reaches both reverbs at the same sample. A second test needs no reference: it compares a reset
 * reverb with a new one, then runs one at a tiny sample rate.
 */
#include "audio/effects/RoomReverb.h"

#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

// The reverb must sound exactly as JUCE's reverb that sessions were made
// with: each case runs both side by side over the same input, block split and
// parameter changes, and every output sample must be bit-identical, with
// four combs to a vector and with the widest vectors the processor has.
namespace
{
using Parameters = juce::Reverb::Parameters;

// Noise, then silence long enough for the tail to fade into values so small
// that the reverb's own rounding of tiny values decides them.
juce::AudioBuffer<float> burstThenSilence (int numChannels, int numSamples)
{
    auto buffer = TestSignals::noise (numChannels, numSamples, 0.8f, 5);
    // An eighth is noise: of 36000 samples, 4500 sound and 31500 are silent.
    const int burst = numSamples / 8;
    for (int c = 0; c < numChannels; ++c)
        buffer.clear (c, burst, numSamples - burst);
    return buffer;
}

// An edit works on the parameters as earlier edits left them, so settings it doesn't touch carry
// over.
struct Change
{
    int atSample;
    std::function<void (Parameters&)> edit;
};

struct ReverbCase
{
    const char* name;
    double rate;
    int blockSize;
    int numChannels;
    // Must be in ascending order of atSample, since the loop looks only at the next change in
    // line.
    std::vector<Change> changes;
};

// Returns the index rather than a bool, so a failure shows where the outputs part; -1 means no
// difference. A NaN counts as a difference even if both buffers hold one. The length comes from a,
// so b must be at least as long.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return i;
    return -1;
}
} // namespace

TEST (RoomReverb, SoundsExactlyLikeJuceReverbWhateverTheRateBlocksAndParameterChanges)
{
    // The returned lambdas hold the value by copy, so they stay valid inside the table after these
    // calls return.
    const auto setRoom = [] (float value) { return [value] (Parameters& p) { p.roomSize = value; }; };
    const auto setDamping = [] (float value) { return [value] (Parameters& p) { p.damping = value; }; };
    const auto setMix = [] (float value)
    {
        return [value] (Parameters& p)
        {
            p.wetLevel = value;
            p.dryLevel = 1.0f - value;
        };
    };
    const auto setFreeze = [] (float value) { return [value] (Parameters& p) { p.freezeMode = value; }; };
    const auto setWidth = [] (float value) { return [value] (Parameters& p) { p.width = value; }; };

    const std::vector<ReverbCase> cases = {
        { "defaults at 48 kHz", 48000.0, 512, 2, {} },
        { "one-sample blocks", 44100.0, 1, 2, {} },
        { "odd blocks at 96 kHz", 96000.0, 333, 2, {} },
        { "long blocks at 22.05 kHz", 22050.0, 1024, 2, {} },
        { "a low rate with short lines", 4000.0, 7, 2, {} },
        { "ramps inside blocks",
          48000.0,
          64,
          2,
          { { 1000, setRoom (0.95f) },
            { 1100, setDamping (0.1f) },
            { 5000, setMix (0.8f) },
            { 9000, setWidth (0.3f) },
            { 9030, setRoom (0.2f) } } },
        { "freeze and thaw",
          48000.0,
          512,
          2,
          { { 3000, setFreeze (1.0f) }, { 15000, setFreeze (0.0f) }, { 15001, setDamping (1.0f) } } },
        { "mono", 48000.0, 333, 1, { { 2000, setRoom (1.0f) }, { 7000, setMix (0.5f) }, { 7001, setWidth (0.0f) } } },
    };

    for (const auto lanes : { RoomReverb::Lanes::four, RoomReverb::Lanes::widest })
    {
        for (const auto& c : cases)
        {
            const int numSamples = (int) (c.rate * 0.75);
            const auto input = burstThenSilence (c.numChannels, numSamples);
            // Both reverbs process in place, so each needs its own copy of the input.
            auto expected = input;
            auto actual = input;

            Parameters parameters;
            parameters.roomSize = 0.6f;
            parameters.damping = 0.5f;
            parameters.wetLevel = 0.3f;
            parameters.dryLevel = 0.7f;

            juce::Reverb reference;
            RoomReverb reverb (lanes);
            // Both objects get the same calls in the same order, so neither starts from a
            // different set-up.
            reference.setParameters (parameters);
            reverb.setParameters (parameters);
            reference.setSampleRate (c.rate);
            reverb.setSampleRate (c.rate);

            size_t nextChange = 0;
            // No step in the header: a pass that applies a change renders nothing and leaves start
            // where it is.
            for (int start = 0; start < numSamples;)
            {
                int length = juce::jmin (c.blockSize, numSamples - start);
                if (nextChange < c.changes.size())
                {
                    const auto& change = c.changes[nextChange];
                    if (change.atSample <= start)
                    {
                        change.edit (parameters);
                        reference.setParameters (parameters);
                        reverb.setParameters (parameters);
                        ++nextChange;
                        // Going round again lets a further change due at this same sample apply
                        // before any audio is rendered.
                        continue;
                    }
                    // Ends the block exactly at the change. With blocks of 64 and a change at
                    // 1000, the block from 960 is cut to 40 samples. The change lies after start
                    // here, so length stays at least 1.
                    length = juce::jmin (length, change.atSample - start);
                }

                if (c.numChannels == 2)
                {
                    reference.processStereo (expected.getWritePointer (0, start), expected.getWritePointer (1, start), length);
                    reverb.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), length);
                }
                else
                {
                    reference.processMono (expected.getWritePointer (0, start), length);
                    reverb.processMono (actual.getWritePointer (0, start), length);
                }
                start += length;
            }

            // Guards against an empty match: two silent outputs would also be equal. A failure
            // here ends the whole test, while the comparisons below let the remaining cases run.
            ASSERT_GT (SignalMeasure::rms (expected, 0, numSamples / 2, numSamples / 4), 1.0e-6) << c.name << ": the tail rings";
            for (int channel = 0; channel < c.numChannels; ++channel)
                EXPECT_EQ (firstDifference (expected, actual, channel), -1)
                    << c.name << ", channel " << channel
                    << (lanes == RoomReverb::Lanes::four ? ", four lanes" : ", widest lanes");
        }
    }
}

TEST (RoomReverb, ClearedReverbStartsAfreshAndLowRatesStayUsable)
{
    const auto input = burstThenSilence (2, 20000);

    // Works on a copy, so every render hears the same input.
    auto render = [&input] (RoomReverb& reverb)
    {
        auto buffer = input;
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
        return buffer;
    };

    RoomReverb fresh, used;
    fresh.setSampleRate (48000.0);
    used.setSampleRate (48000.0);
    // The output is dropped; this run only fills the reverb with sound for reset to clear.
    render (used);
    used.reset();
    EXPECT_EQ (SignalMeasure::maxDifference (render (fresh), render (used)), 0.0);

    // At rates so low that a line would have no length the reverb still runs.
    RoomReverb tiny;
    tiny.setSampleRate (50.0);
    // There is no reference here: only finite output is required, not a particular sound.
    EXPECT_TRUE (SignalMeasure::allFinite (render (tiny)));
}
