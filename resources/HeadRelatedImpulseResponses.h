#pragma once

#include <cstdint>

// The binaural decoder's measured head-related impulse responses: one per
// virtual speaker and ear, recorded at 44100 Hz, as 16-bit sample values.
// Derived from the MIT KEMAR measurements (Bill Gardner and Keith Martin,
// MIT Media Lab, 1994) by resources/make_hrir_table.sh.
//
// Order: speaker 0 left, speaker 0 right, speaker 1 left, ... speaker 7 right.
// The set is mirror-symmetric: the odd (right-hand) speakers' left responses
// are the even speakers' right responses and the other way round.
namespace HeadRelatedImpulseResponses
{
constexpr int numSpeakers = 8;
constexpr int numResponses = 2 * numSpeakers;
constexpr int numTaps = 128;
constexpr double recordedSampleRate = 44100.0;
constexpr float valueScale = 1.0f / 32768.0f;

extern const int16_t sampleValues[numResponses][numTaps];

constexpr int responseIndex (int speaker, int ear) noexcept { return 2 * speaker + ear; }

inline float tap (int response, int index) noexcept { return (float) sampleValues[response][index] * valueScale; }
} // namespace HeadRelatedImpulseResponses
