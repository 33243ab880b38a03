#pragma once

#include "audio/engine/BlockRenderer.h"
#include "audio/engine/DocumentFollower.h"
#include "audio/engine/EngineCore.h"
#include "audio/engine/ProcessorSetBuilder.h"
#include "audio/engine/TransportController.h"

#include <atomic>
#include <functional>

// Which object sets the engine holds, and the switch from one Space to the
// next. A new Space's sets and chain are built whole outside the engine lock,
// then swapped in; the old Space's sets either go at once or, while the
// device runs and a crossfade time is set, are heard fading out as outgoing
// sets until the fade ends and the engine releases them.
//
// Everything but advanceCrossfade runs on the message thread; advanceCrossfade
// runs on the audio thread under the engine lock.
class SpaceSwitch final
{
public:
    static constexpr double defaultCrossfadeSeconds = 0.3;
    static constexpr float maximumCrossfadeSeconds = 10.0f;

    // startSet starts a set as a running transport does; it is called under the lock.
    SpaceSwitch (EngineCore& core, ProcessorSetBuilder& builder, DocumentFollower& follower, TransportController& transport,
                 std::function<void (ObjectProcessors&)> startSet);

    // Builds the Space's sets and chain and swaps them in (an invalid tree
    // leaves none). True when the old Space fades out.
    bool switchTo (const juce::ValueTree& space);
    void removeAllObjects();
    void addObject (SpaceObject& object);
    void removeObject (const juce::String& uuid);
    // Frees the old Space's sets once its fade has ended.
    void releaseOutgoingObjects();
    // Takes every set, outgoing set and the Space's chain away (the engine's end).
    void releaseEverything();

    void setCrossfadeTime (float seconds);
    float getCrossfadeTime() const noexcept { return crossfadeSeconds.load(); }
    bool isCrossfadeActive() const noexcept { return crossfadeActive.load(); }
    double getCrossfadeProgress() const noexcept { return crossfadeProgressShown.load(); }
    // The fade ends at once; under the lock (the device stopped).
    void stopCrossfade() noexcept { crossfadeActive = false; }

    // Advances the Space crossfade by one block. Audio thread.
    BlockRenderer::Fade advanceCrossfade (int numSamples) noexcept;

private:
    EngineCore& core;
    ProcessorSetBuilder& builder;
    DocumentFollower& follower;
    TransportController& transport;
    std::function<void (ObjectProcessors&)> startSet;

    std::atomic<float> crossfadeSeconds{ (float) defaultCrossfadeSeconds };
    double crossfadeProgress = 1.0;
    std::atomic<double> crossfadeProgressShown{ 1.0 };
    std::atomic<bool> crossfadeActive{ false };

    JUCE_DECLARE_NON_COPYABLE (SpaceSwitch)
};
