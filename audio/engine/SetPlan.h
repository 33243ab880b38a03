#pragma once

#include "audio/engine/EngineCore.h"

#include <vector>

// The processor sets of a Space as the audio thread walks them, in the order
// of the engine's map (by uuid): every set, the sets that sound, the Paths
// found by uuid, and who takes part in gravity (the sets whose gravity
// pulls, and the sets that receive it on their position, a sound parameter
// or a parameter of one of their first effects). Built on the message thread
// whenever the sets or their gravity settings change, handed to the audio
// thread under the engine lock, and read there once per block: a block walks
// plain arrays instead of the map, finds a follower's Path without a search
// through every set, and pays for gravity only for the pairs of a source and
// a receiver (nothing when no object has gravity).
class SetPlan
{
public:
    // The plan for the sets as they will be once `adding` has been inserted
    // and `removing` taken out (either may be null).
    static std::unique_ptr<SetPlan> build (const EngineCore::SetMap& sets, ObjectProcessors* adding = nullptr,
                                           const ObjectProcessors* removing = nullptr);

    // Whether a change of the property can change the plan.
    static bool isGravityKey (const juce::Identifier& key);

    // The Path of that uuid, or null.
    ObjectProcessors* findPath (const UuidText& uuid) const noexcept;

    std::vector<ObjectProcessors*> all;
    std::vector<ObjectProcessors*> sounding; // with a sound engine
    std::vector<ObjectProcessors*> gravitySources;
    std::vector<ObjectProcessors*> gravityReceivers;

    // Room for the audio thread to list what it renders in one block, as
    // long as `sounding`; nobody else touches it.
    mutable std::vector<ObjectProcessors*> heard;
    // And the two channels of each listed set's sound once rendered, side by
    // side, so that the mix walks one array.
    mutable std::vector<const float*> heardChannels;
    // Room, as long as `all`, for the audio thread to list the sets that
    // move by themselves (following a path, carrying oscillators, pulled by
    // gravity): all that a stopped block with nothing changed works on.
    mutable std::vector<ObjectProcessors*> moving;

private:
    std::vector<std::pair<uint64_t, ObjectProcessors*>> pathsByHash;
};
