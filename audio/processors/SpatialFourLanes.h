#pragma once

#include "audio/processors/SpatialRun.h"

// Four objects' spatialiser passes side by side: their eight filters (two
// channels each) run in the lanes of two vector registers, each lane with the
// same float operations in the same order as SpatialRun::step, so every
// sample comes out as it would alone. The fourth run may repeat the third
// (the same buffers and gains), which then simply writes its samples twice.
// Without SSE2 there are no lanes: the engine never calls it then.
class SpatialFourLanes
{
public:
    template <bool panning>
    static void process (SpatialRun* runs, const SpatialRun::Gains* const* gains, int start, int count) noexcept;

    SpatialFourLanes() = delete;
};
