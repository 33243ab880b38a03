#pragma once

#include <juce_core/juce_core.h>

// A play, record or stop as one word, so that the audio thread reads what was
// asked and which request it is in one load: a count that grows with every
// request (it tells a new request from one already taken up), whether the
// transport runs, and whether oscillators restart with a play.
struct TransportRequest
{
    static juce::uint32 make (juce::uint32 count, bool running, bool resetOscillators) noexcept
    {
        return ((count & countMask) << 2) | (resetOscillators ? 2u : 0u) | (running ? 1u : 0u);
    }

    static juce::uint32 countOf (juce::uint32 request) noexcept { return request >> 2; }
    static bool isRunning (juce::uint32 request) noexcept { return (request & 1u) != 0; }
    static bool resetsOscillators (juce::uint32 request) noexcept { return (request & 2u) != 0; }

    static constexpr juce::uint32 countMask = 0x3fffffffu;
};
