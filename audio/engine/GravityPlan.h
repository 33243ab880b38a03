#pragma once

#include "audio/engine/EngineCore.h"

#include <vector>

// Who takes part in gravity in the current Space: the sets whose gravity
// pulls, and the sets that receive it (on their position, a sound parameter
// or a parameter of one of their first effects). Built on the message thread
// whenever the sets or their gravity settings change, handed to the audio
// thread under the engine lock, and read there once per block: a block pays
// only for the pairs of a source and a receiver, and nothing when no object
// has gravity.
class GravityPlan
{
public:
    // The plan for the sets as they will be once `adding` has been inserted
    // and `removing` taken out (either may be null).
    static std::unique_ptr<GravityPlan> build (const EngineCore::SetMap& sets, ObjectProcessors* adding = nullptr,
                                               const ObjectProcessors* removing = nullptr);

    // Whether a change of the property can change the plan.
    static bool isGravityKey (const juce::Identifier& key);

    std::vector<ObjectProcessors*> sources;
    std::vector<ObjectProcessors*> receivers;
};
