#pragma once

#include <cstdint>

// How objects pull on each other. An object with a gravity strength g pulls
// every other object with the weight g * exp(-6 d^2), d being their distance
// in the unit cube, so a source's reach is about half the cube. A receiver
// takes that weight on each thing it receives with: its position moves
// towards the source (away from it when it repels) by the weight times the
// offset between them, and each receiving parameter is offset by plus or
// minus the weight. Pulls from several sources add up.
//
// Pure functions on plain values, safe on the audio thread.
class Gravity
{
public:
    // Strengths below this pull nothing.
    static constexpr float minimumStrength = 0.001f;

    static bool pulls (float strength) noexcept { return strength >= minimumStrength; }

    // The weight of a source with the strength at a receiver; offset gets the
    // source's position minus the receiver's.
    static float weight (const float* sourcePosition, const float* receiverPosition, float strength, float* offset) noexcept;

    // Adds one pull of the weight w and the offset to a receiver: bits 0 to 2
    // of receiveMask move the position (into positionDelta), bit 3 + k
    // offsets parameter k (into parameterOffsets, numParameters long). A set
    // bit of invertMask makes that pull repel.
    static void addPull (uint32_t receiveMask, uint32_t invertMask, float w, const float* offset, float* positionDelta,
                         float* parameterOffsets, int numParameters) noexcept;

    // The signed weight for a receive mode (Attract 1, Repel -1, Off 0).
    static float signedWeight (int receiveMode, float w) noexcept { return receiveMode == 0 ? 0.0f : (receiveMode < 0 ? -w : w); }

    // Moves a position by the summed delta, kept inside the unit cube. A zero
    // delta leaves the position exactly as it was.
    static void move (float* position, const float* delta) noexcept;

    Gravity() = delete;
};
