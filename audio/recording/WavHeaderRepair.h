#pragma once

#include <juce_core/juce_core.h>

// A WAV file cut short (a full disk, a size limit) keeps a header that counts
// every sample written to it, including those the disk never took; players
// then read past the end or refuse the file. This makes the header count what
// the file holds: the whole frames of its data chunk up to the end of the
// file, the part of a frame at the end cut off.
class WavHeaderRepair
{
public:
    // True when the header now says what is there. False, with the file left
    // as it is, when it is no WAV file or is cut inside its header.
    static bool fitToFile (const juce::File& file);

private:
    WavHeaderRepair() = delete;
};
