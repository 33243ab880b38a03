/*
 * Answers each query with a fixed "nothing" value and keeps no state, so a derived class can
 * override one query and leave the others quiet.
 */
#pragma once

#include "audio/engine/EngineReadouts.h"

// Read-outs of an engine with nothing to tell: no objects, no modulation, no
// displays. A test's own read-outs start from it and answer only what they
// script.
class QuietReadouts : public EngineReadouts
{
public:
    // Clears the caller's vector, so frames left from an earlier call do not pass for current
    // ones.
    void getObjectFrames (std::vector<ObjectFrame>& frames) const override { frames.clear(); }
    float getLfoModulation (const juce::String&, const juce::Identifier&) const override { return 0.0f; }
    float getGravityModulation (const juce::String&, const juce::Identifier&) const override { return 0.0f; }
    float getEffectGravityModulation (const juce::String&, int, const juce::Identifier&) const override { return 0.0f; }
    // This and the other queries returning false leave their output arguments untouched, so a
    // caller must check the result before using them.
    bool getPathFollowPhase (const juce::String&, float&) const override { return false; }
    bool getModulatedPosition (const juce::String&, float&, float&, float&) const override { return false; }
    bool getWaveformDisplayInfo (const juce::String&, WaveformDisplayInfo&) const override { return false; }
    bool getSequencerDisplayInfo (const juce::String&, SequencerDisplayInfo&) const override { return false; }
    bool getGranularDisplayInfo (const juce::String&, GranularDisplayInfo&) const override { return false; }
    bool getSpectrumBands (const juce::String&, float*) const override { return false; }
    bool isCrossfadeActive() const noexcept override { return false; }
    // Goes with isCrossfadeActive() being false; a test that scripts a crossfade overrides both.
    double getCrossfadeProgress() const noexcept override { return 0.0; }
    int getMissedBlockCount() const noexcept override { return 0; }
};
