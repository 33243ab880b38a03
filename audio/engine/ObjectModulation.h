#pragma once

#include "audio/engine/EngineCore.h"
#include "audio/engine/SetPlan.h"

// Everything that moves an object or its parameters within one block, on the
// audio thread: path following and oscillators on the position, gravity
// between objects, axis bindings, and the oscillator and gravity sums on the
// sound and effect parameters. Modulation of a parameter acts inside the
// block only: it is set before the set renders and restored to the stored
// value afterwards, so the document's value is what the engine keeps.
class ObjectModulation
{
public:
    explicit ObjectModulation (EngineCore& core);

    // Follows the linked Path (while it exists) and adds the position
    // oscillators; the result is the set's position for this block.
    void moveAlongPath (ObjectProcessors& set, int numSamples) noexcept;
    // Every set's gravity offsets, and the positions moved by gravity, for
    // the pairs of the engine's gravity plan.
    void applyGravity() noexcept;

    // The sound parameters bound to an axis take the set's position.
    static void pushAxisValues (ObjectProcessors& set) noexcept;
    // Sound parameters with a modulation sum other than 0 (changed[k] set for each).
    static void setModulatedParameters (ObjectProcessors& set, const float* sums, bool* changed) noexcept;
    static void restoreParameters (ObjectProcessors& set, const bool* changed) noexcept;
    // Oscillators, axis bindings and gravity on the effect parameters.
    static void modulateEffects (ObjectProcessors& set, const ChainValues& chain) noexcept;
    static void restoreEffects (ObjectProcessors& set, const ChainValues& chain) noexcept;

private:
    const PathPointList* findPathPoints (const UuidText& pathUuid) const noexcept;

    EngineCore& core;
    const SetPlan* lastPlan = nullptr; // the plan of the last block
    bool gravityOffsetsSet = true;         // some offset may be non-zero

    JUCE_DECLARE_NON_COPYABLE (ObjectModulation)
};
