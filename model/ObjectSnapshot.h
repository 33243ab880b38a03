#pragma once

#include "model/SnapshotParameter.h"
#include "model/SoundParameters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Plain copies of the document values that the audio thread needs for one
// object. The message thread fills them from the tree; the audio thread only
// ever reads a copy that it owns (see SpaceObject for the hand-over). Until
// the first fill they hold a new object's values from the parameter table.

// An axis is 0 (X), 1 (Y), 2 (Z); any other value means "not bound", and the
// record's fixed value is used instead.
struct SpatialAxisRecord
{
    int panAxis = -1;
    int filterAxis = -1;
    int volumeAxis = -1;
    float pan = (float) SoundParameters::defaultOf (StoredValue::spatialPan);
    float filter = (float) SoundParameters::defaultOf (StoredValue::spatialFilter);
    float volume = (float) SoundParameters::defaultOf (StoredValue::spatialVolume);
};

struct AmbisonicAxisRecord
{
    int azimuthAxis = -1;
    int elevationAxis = -1;
    int distanceAxis = -1;
    float azimuth = (float) SoundParameters::defaultOf (SnapshotParameter::ambiAzimuth);
    float elevation = (float) SoundParameters::defaultOf (SnapshotParameter::ambiElevation);
    float distance = (float) SoundParameters::defaultOf (SnapshotParameter::ambiDistance);
};

struct ObjectSnapshot
{
    static constexpr int numParameters = (int) SnapshotParameter::count;

    float posX = 0.0f;
    float posY = 0.0f;
    float posZ = 0.0f;
    SpatialAxisRecord spatial;
    AmbisonicAxisRecord ambisonic;
    int parameterAxes[numParameters] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    float gravity = (float) SoundParameters::defaultOf (StoredValue::gravity);
    // Bit 0 posX, bit 1 posY, bit 2 posZ, bits 3 to 20 the parameters above.
    uint32_t gravityReceiveMask = 0;
    uint32_t gravityInvertMask = 0;
};

// The uuid text of a linked object, held without a String so the audio thread
// can copy and compare it. A uuid's 32 hexadecimal digits are held as they
// are; a longer text (a foreign or hand-made session) keeps its first 32
// bytes together with its length and a 64-bit hash of the whole, so it still
// names its object and no other.
struct UuidText
{
    static constexpr int maxLength = 32;

    char chars[maxLength + 1] = {};
    uint32_t length = 0;
    uint64_t hash = 0;

    static UuidText fromUtf8 (const char* text) noexcept
    {
        UuidText result;

        if (text != nullptr)
        {
            const auto fullLength = std::strlen (text);
            std::memcpy (result.chars, text, std::min (fullLength, (size_t) maxLength));
            result.length = (uint32_t) std::min (fullLength, (size_t) UINT32_MAX);
            result.hash = 14695981039346656037ull; // FNV-1a

            for (size_t i = 0; i < fullLength; ++i)
                result.hash = (result.hash ^ (uint8_t) text[i]) * 1099511628211ull;
        }

        return result;
    }

    bool isEmpty() const noexcept { return length == 0; }

    bool operator== (const UuidText& other) const noexcept
    {
        return length == other.length && hash == other.hash && std::strcmp (chars, other.chars) == 0;
    }
    bool operator!= (const UuidText& other) const noexcept { return !operator== (other); }
};

// The values the audio thread needs once per block besides the snapshot: the
// object's level and how it follows its linked path.
struct ObjectBlockValues
{
    float gain = (float) SoundParameters::defaultOf (SnapshotParameter::gain);
    bool muted = false;
    bool soloed = false;
    double playbackRate = SoundParameters::defaultOf (SnapshotParameter::playbackRate);
    UuidText linkedPathUuid; // empty when the object follows no path
    double pathSpeed = SoundParameters::defaultOf (StoredValue::pathSpeed);
    int pathDirection = 0; // a PathDirection value
    bool pathLooping = false;
    bool pathFollowing = false; // as stored: follows its Path when the transport starts
};
