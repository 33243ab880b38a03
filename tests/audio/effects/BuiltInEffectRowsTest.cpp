#include "audio/effects/EffectParameters.h"
#include "audio/effects/FXChainProcessor.h"
#include "audio/engine/DocumentValues.h"
#include "audio/engine/ProcessorSetBuilder.h"
#include "model/BuiltInEffectTable.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include "support/OfflineRender.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

// Every built-in effect row must be playable from a stored session: the
// engine makes its processor, reads each of its stored values and gravity
// modes, and each value changes what is heard. A row whose key the effect
// does not answer to, or that the engine cannot make, fails here.
namespace
{
constexpr double rowTestRate = 48000.0;
constexpr int rowTestBlockSize = 256;
const juce::String rowTestSlotId{ "0123456789abcdef0123456789abcdef" };

// A stored effect node of a row, every parameter at its default but one.
juce::ValueTree storedRowEffect (const BuiltInEffectRow& row, const juce::Identifier* changedKey = nullptr,
                                 float changedValue = 0.0f)
{
    juce::ValueTree node (TreeKeys::effect);
    node.setProperty (TreeKeys::fxSlotUuid, rowTestSlotId, nullptr);
    node.setProperty (TreeKeys::effectType, (int) row.type, nullptr);
    node.setProperty (TreeKeys::enabled, true, nullptr);

    for (const auto& p : row)
        node.setProperty (*p.key, (double) (p.key == changedKey ? changedValue : p.defaultValue), nullptr);

    return node;
}

// What a chain built from the stored node makes of a stereo test signal.
juce::AudioBuffer<float> renderRowEffect (const juce::ValueTree& node)
{
    FXChainProcessor chain;
    chain.prepareToPlay (rowTestRate, rowTestBlockSize);
    EXPECT_TRUE (chain.addEffect ((int) node[TreeKeys::effectType], rowTestSlotId));
    ProcessorSetBuilder::applyEffectParameters (chain, node);

    // Long enough for the longest delay to come back.
    const int numSamples = (int) (2.5 * rowTestRate);
    auto input = TestSignals::sine (2, numSamples, 220.0, rowTestRate, 0.5f);
    // A burst, then silence in which echoes and tails are heard alone.
    const int burst = (int) (0.1 * rowTestRate);
    input.applyGain (burst, numSamples - burst, 0.0f);

    juce::MidiBuffer midi;
    return OfflineRender::renderInBlocks (
        2, numSamples, rowTestBlockSize, [&] (juce::AudioBuffer<float>& block, int) { chain.processBlock (block, midi); },
        &input);
}

float largestRowDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}
} // namespace

TEST (BuiltInEffectRows, TheEngineMakesEveryRowAndEachStoredValueChangesTheSound)
{
    ASSERT_GT (BuiltInEffectTable::numRows(), 0);

    for (const auto& row : BuiltInEffectTable::all())
    {
        SCOPED_TRACE (row.name);

        FXChainProcessor chain;
        EXPECT_TRUE (chain.addEffect ((int) row.type, rowTestSlotId)) << "the engine has no processor for the row";

        for (const auto& p : row)
        {
            SCOPED_TRACE (p.key->toString());
            const auto atMinimum = renderRowEffect (storedRowEffect (row, p.key, p.minimum));
            const auto atMaximum = renderRowEffect (storedRowEffect (row, p.key, p.maximum));
            EXPECT_GT (largestRowDifference (atMinimum, atMaximum), 1.0e-3f) << "the stored value is not heard";
        }
    }
}

// A session saved with every built-in effect, each value away from its
// default and each receiving gravity, loads back into the values the engine
// plays and the gravity modes it follows.
TEST (BuiltInEffectRows, StoredValuesAndGravityModesSurviveASaveAndReachTheEngine)
{
    juce::ValueTree chain (TreeKeys::fxChain);

    for (const auto& row : BuiltInEffectTable::all())
    {
        auto node = storedRowEffect (row);

        for (const auto& p : row)
        {
            node.setProperty (*p.key, (double) (p.minimum + 0.25f * (p.maximum - p.minimum)), nullptr);
            node.setProperty (*p.receiveKey, (int) GravityReceiveMode::Repel, nullptr);
        }

        chain.appendChild (node, nullptr);
    }

    const auto loaded = ValueTreeJson::fromJsonString (ValueTreeJson::toJsonString (chain));
    ASSERT_EQ (loaded.getNumChildren(), BuiltInEffectTable::numRows());

    for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
    {
        const auto& row = BuiltInEffectTable::row (i);
        SCOPED_TRACE (row.name);
        std::vector<ExposedParamValues> exposed;
        const auto values = DocumentValues::readEffect (loaded.getChild (i), exposed);
        EXPECT_EQ (values.type, (int) row.type);

        for (const auto& p : row)
        {
            SCOPED_TRACE (p.key->toString());
            const int q = EffectParameters::builtInIndexOf (*p.key);
            ASSERT_GE (q, 0);
            EXPECT_NE (values.hasValue & (1u << q), 0u);
            EXPECT_DOUBLE_EQ (values.values[q], (double) (p.minimum + 0.25f * (p.maximum - p.minimum)));
            EXPECT_EQ (values.receive[q], (int) GravityReceiveMode::Repel);
            EXPECT_EQ (EffectParameters::receiveKey (q), *p.receiveKey);

            const auto range = EffectParameters::rangeFor (p.key->toString());
            EXPECT_EQ (range.min, p.minimum);
            EXPECT_EQ (range.max, p.maximum);
        }
    }
}

// What the rows promise beyond what is checked while compiling: each key's
// name is the key's own text, and a key several effects share takes gravity
// under one receive key.
TEST (BuiltInEffectRows, EachKeyNameIsItsKeysTextAndASharedKeyHasOneGravityKey)
{
    for (const auto& row : BuiltInEffectTable::all())
    {
        for (const auto& p : row)
        {
            ASSERT_NE (p.key, nullptr) << row.name;
            ASSERT_NE (p.receiveKey, nullptr) << row.name << " " << p.keyName;
            EXPECT_EQ (p.key->toString(), juce::String (p.keyName)) << row.name;

            for (const auto& other : BuiltInEffectTable::all())
                if (const auto* same = other.find (*p.key))
                    EXPECT_EQ (same->receiveKey, p.receiveKey) << row.name << " and " << other.name << " share " << p.keyName;
        }
    }
}
